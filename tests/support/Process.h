#pragma once
// Runs a program as a child process, as a shell would: its standard output captured, closed or
// sent to a file, its standard error captured; signals can be sent to it while it runs.

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvale::testing {

struct ChildOptions {
    enum Output { Captured, Closed, ToFile };
    Output output = Captured;
    std::string outputFile; // for ToFile
    bool ignoreBrokenPipe = false; // SIGPIPE ignored, as `trap '' PIPE` does
    bool appendToFile = false; // ToFile as `>>` opens it, not `>`
    long fileSizeLimit = 0; // bytes, as `ulimit -f`; 0 for none
    long memoryLimit = 0; // bytes of address space, as `ulimit -v`; 0 for none
    long stackLimit = 0; // bytes, as `ulimit -s`, which is also each new thread's stack; 0 for none
};

class Child {
public:
    using Options = ChildOptions;
    using Output = ChildOptions;

    explicit Child(const std::vector<std::string>& args, const Options& options = Options())
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (options.ignoreBrokenPipe) signal(SIGPIPE, SIG_IGN);
            if (options.fileSizeLimit > 0) {
                const rlimit limit { rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit) };
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (options.stackLimit > 0) {
                const rlimit limit { rlim_t(options.stackLimit), rlim_t(options.stackLimit) };
                setrlimit(RLIMIT_STACK, &limit);
            }
            if (options.memoryLimit > 0) {
                const rlimit limit { rlim_t(options.memoryLimit), rlim_t(options.memoryLimit) };
                setrlimit(RLIMIT_AS, &limit);
            }
            dup2(err[1], STDERR_FILENO);
            if (options.output == Options::Captured) dup2(out[1], STDOUT_FILENO);
            if (options.output == Options::Closed) close(STDOUT_FILENO);
            if (options.output == Options::ToFile) {
                const int fd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | (options.appendToFile ? O_APPEND : O_TRUNC), 0644);
                dup2(fd, STDOUT_FILENO);
                close(fd);
            }
            for (int fd : { out[0], out[1], err[0], err[1] }) close(fd);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Child()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseOutput();
        if (err_ >= 0) close(err_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line of standard output, without its newline; empty at its end.
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (out_ >= 0 && read(out_, &c, 1) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    std::string ReadAllOutput()
    {
        std::string all;
        char buffer[4096];
        ssize_t n;
        while (out_ >= 0 && (n = read(out_, buffer, sizeof buffer)) > 0) all.append(buffer, std::size_t(n));
        return all;
    }
    void CloseOutput()
    {
        if (out_ >= 0) close(out_);
        out_ = -1;
    }
    void Signal(int signal) const { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }

    struct Ended {
        int exitCode = -1; // -1 when a signal ended it
        int signal = 0;
        std::string err;
        long peakKilobytes = 0; // the most memory it held resident
    };
    Ended Wait()
    {
        Ended ended;
        char buffer[4096];
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) > 0) ended.err.append(buffer, std::size_t(n));
        int status = 0;
        rusage usage {};
        wait4(pid_, &status, 0, &usage);
        ended.peakKilobytes = usage.ru_maxrss;
        waited_ = true;
        if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
        return ended;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool waited_ = false;
};

} // namespace quorvale::testing
