#include "Output.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <variant>

namespace quorvale {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

std::string Reason(int error) { return std::strerror(error); }

// How long a wait on another program lasts before it looks again whether it is to end.
constexpr int kWaitSliceMs = 200;

// Writes every byte; 0, or the errno of the failure. A descriptor that does not block is waited
// on for at most `patience` milliseconds at a time (-1: as long as it takes): a reader that takes
// nothing for that long fails the write with ETIMEDOUT. A wait that is to end (WaitsShouldEnd)
// fails it with ECANCELED.
int WriteAll(int fd, std::string_view bytes, int patience = -1)
{
    int waited = 0;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            if (WaitsShouldEnd()) return ECANCELED;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitsShouldEnd()) return ECANCELED;
            if (patience >= 0 && waited >= patience) return ETIMEDOUT;
            const int slice = patience >= 0 ? std::min(kWaitSliceMs, patience - waited) : kWaitSliceMs;
            pollfd ready { fd, POLLOUT, 0 };
            const int polled = poll(&ready, 1, slice);
            if (polled < 0 && errno != EINTR) return errno;
            if (polled == 0) waited += slice;
            continue;
        }
        if (n < 0) return errno;
        if (n == 0) return EIO;
        waited = 0;
        bytes.remove_prefix(std::size_t(n));
    }
    return 0;
}

constexpr int kPatienceMs = 2000;

std::string WriteFailure(int error)
{
    if (error == ETIMEDOUT) return "writing failed: the program reading it took nothing for " + std::to_string(kPatienceMs / 1000) + " seconds";
    if (error == ECANCELED) return "writing stopped";
    return "writing failed: " + Reason(error);
}

// Opens a FIFO for writing without ever blocking in the open: with waiting allowed, a FIFO that
// nobody reads yet is waited on (as a plain open would) where a stop can end the wait. A
// descriptor, or -1 with errno set (ENXIO: nobody reads it and the caller may not wait;
// ECANCELED: the wait was ended).
int OpenFifoForWriting(const std::string& path, Waiting waiting)
{
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 || (errno != ENXIO && errno != EINTR) || (errno == ENXIO && waiting == Waiting::Never)) return fd;
        if (WaitsShouldEnd()) {
            errno = ECANCELED;
            return -1;
        }
        // No reader can be waited for with poll: the opening is tried again, a tenth of a
        // second apart (a signal cuts the pause short).
        poll(nullptr, 0, 100);
    }
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : ".";
}

// Where the symbolic link `link` (lstat gave `info`) points, as a path; an errno when it
// cannot be read.
std::variant<std::string, int> LinkTarget(const std::string& link, const struct stat& info)
{
    std::string target(std::size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(std::size_t(n));
    if (target.empty() || target.front() == '/') return target;
    return (std::filesystem::path(FolderOf(link)) / target).string();
}

// The path a plain open of `path` reaches: symbolic links in its last part followed, also to a
// file that does not exist yet. Fails only where the path itself cannot be looked at.
std::variant<std::string, int> FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info { };
        if (lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current;
            return errno;
        }
        if (!S_ISLNK(info.st_mode)) return current;
        auto next = LinkTarget(current, info);
        if (auto* error = std::get_if<int>(&next)) return *error;
        current = std::get<std::string>(next);
    }
    return ELOOP;
}

// Whether `path` names one of this process's descriptors through a folder of descriptors
// (/proc/self/fd, /dev/fd, /proc/PID/fd, a thread's fd folder): the descriptor, or -1.
int DescriptorIn(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    int fd = -1;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size() || fd < 0) return -1;
    char* real = realpath(FolderOf(path).c_str(), nullptr);
    if (real == nullptr) return -1;
    const std::string folder = real;
    std::free(real);
    const std::string own = "/proc/" + std::to_string(getpid());
    const bool ownThread = folder.starts_with(own + "/task/") && folder.ends_with("/fd");
    return folder == own + "/fd" || ownThread ? fd : -1;
}

// The descriptor of this process that `path` names, following links on the way (/dev/stdout);
// -1 when it names none.
int DescriptorNamedBy(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (const int fd = DescriptorIn(current); fd >= 0) return fd;
        struct stat info { };
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
        // A link that names no path ("pipe:[...]") ends the search at the next lstat.
        auto next = LinkTarget(current, info);
        if (std::holds_alternative<int>(next)) return -1;
        current = std::get<std::string>(next);
    }
    return -1;
}

struct Destination {
    std::string target;
    bool exists = false;
    struct stat info { };
    int descriptor = -1; // of this process, written through when it is open for writing
};

// Where the bytes for `path` go, and whether a plain write could put them there.
std::variant<Destination, std::string> DestinationOf(const std::string& path)
{
    const std::string shown = ShownPath(path);
    Destination d;
    if (const int fd = DescriptorNamedBy(path); fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &d.info) == 0) {
            d.target = path;
            d.exists = true;
            d.descriptor = fd;
            return d;
        }
    }
    // A device or a pipe is written where the path leads; this also covers the links in /proc
    // that name no path at all ("/dev/stdout" into a pipe reads "pipe:[...]").
    if (stat(path.c_str(), &d.info) == 0 && !S_ISREG(d.info.st_mode) && !S_ISDIR(d.info.st_mode)) {
        d.target = path;
        d.exists = true;
        return d;
    }
    auto followed = FollowLinks(path);
    if (auto* error = std::get_if<int>(&followed)) return shown + ": cannot write it: " + Reason(*error);
    d.target = std::get<std::string>(followed);
    d.exists = stat(d.target.c_str(), &d.info) == 0;
    if (d.exists && S_ISDIR(d.info.st_mode)) return shown + ": cannot write it: " + Reason(EISDIR);
    if (d.exists && S_ISREG(d.info.st_mode)) {
        // The kernel's own answer to whether a plain write may change this file.
        const int probe = open(d.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) return shown + ": cannot write it: " + Reason(errno);
        close(probe);
    }
    return d;
}

constexpr std::string_view kTemporaryMark = ".quorvale-";

// Removes the temporary files of `target` that runs since ended left behind: named for
// `target` and a process that no longer exists, regular files of this user.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + std::filesystem::path(target).filename().string() + std::string(kTemporaryMark);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        pid_t pid = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (ec != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-' || rest.size() - std::size_t(end - rest.data()) != 7)
            continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat info { };
        const std::string stale = (std::filesystem::path(folder) / std::string(name)).string();
        if (lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()) unlink(stale.c_str());
    }
    closedir(dir);
}

mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::Open(const std::string& path, Waiting waiting)
{
    auto destination = DestinationOf(path);
    if (auto* error = std::get_if<std::string>(&destination)) return *error;
    const Destination& d = std::get<Destination>(destination);
    std::unique_ptr<OutputFile> out(new OutputFile());
    const std::string shown = ShownPath(path);
    out->name_ = shown;
    out->target_ = d.target;
    if (d.descriptor >= 0) {
        out->fd_ = fcntl(d.descriptor, F_DUPFD_CLOEXEC, 3);
        if (out->fd_ < 0) return shown + ": cannot write it: " + Reason(errno);
        return out;
    }
    if (d.exists && !S_ISREG(d.info.st_mode)) {
        // A device or a FIFO is written without blocking, waiting in poll where a stop can end
        // the wait; a FIFO opened without waiting fails at once when nobody reads it.
        const bool fifo = S_ISFIFO(d.info.st_mode);
        out->fd_ = fifo ? OpenFifoForWriting(d.target, waiting) : open(d.target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (out->fd_ < 0 && fifo && errno == ENXIO) return shown + ": cannot write it: no program is reading it";
        if (out->fd_ < 0 && errno == ECANCELED) return shown + ": writing stopped before any program read it";
        if (out->fd_ < 0) return shown + ": cannot write it: " + Reason(errno);
        // Without waiting, a reader that stops taking bytes fails the write after a while
        // instead of holding the program in it.
        if (waiting == Waiting::Never) out->patience_ = kPatienceMs;
        return out;
    }
    RemoveStaleTemporaries(d.target);
    const std::filesystem::path target(d.target);
    std::string temporary = (std::filesystem::path(FolderOf(d.target))
        / ("." + target.filename().string() + std::string(kTemporaryMark) + std::to_string(getpid()) + "-XXXXXX"))
                                .string();
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0 && d.exists) {
        // A file the user may write in a folder they may not: written in place, as a plain write
        // would be. Its old bytes are cut off only once the new ones are all written.
        out->fd_ = open(d.target.c_str(), O_WRONLY | O_CLOEXEC);
        if (out->fd_ < 0) return shown + ": cannot write it: " + Reason(errno);
        out->inPlace_ = true;
        return out;
    }
    if (fd < 0) return shown + ": cannot create a file in its folder: " + Reason(errno);
    out->fd_ = fd;
    out->temporary_ = temporary;
    if (d.exists) {
        fchmod(fd, d.info.st_mode & 07777);
        // Keeping the owner is allowed only to some; the file is the user's own otherwise.
        [[maybe_unused]] const int kept = fchown(fd, d.info.st_uid, d.info.st_gid);
    } else {
        fchmod(fd, CreationMode());
    }
    return out;
}

FileError OutputFile::CanWrite(const std::string& path)
{
    auto destination = DestinationOf(path);
    if (auto* error = std::get_if<std::string>(&destination)) return *error;
    const Destination& d = std::get<Destination>(destination);
    if (d.exists) return std::nullopt;
    if (access(FolderOf(d.target).c_str(), W_OK | X_OK) != 0) return ShownPath(path) + ": cannot create a file in its folder: " + Reason(errno);
    return std::nullopt;
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0) close(fd_);
    if (!finished_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void OutputFile::Fail(const std::string& what)
{
    if (!error_) error_ = name_ + ": " + what;
}

bool OutputFile::Flush()
{
    if (error_) return false;
    if (const int e = WriteAll(fd_, buffer_, patience_)) Fail(WriteFailure(e));
    written_ += buffer_.size();
    buffer_.clear();
    return !error_;
}

void OutputFile::Write(std::string_view bytes)
{
    if (error_) return;
    buffer_ += bytes;
    if (buffer_.size() >= kFlushAt) Flush();
}

FileError OutputFile::Finish()
{
    if (finished_) return error_;
    finished_ = true;
    Flush();
    if (!error_ && inPlace_ && ftruncate(fd_, off_t(written_)) != 0) Fail("writing failed: " + Reason(errno));
    if (!error_ && (inPlace_ || !temporary_.empty()) && fsync(fd_) != 0) Fail("writing failed: " + Reason(errno));
    if (close(fd_) != 0) Fail("writing failed: " + Reason(errno));
    fd_ = -1;
    if (!temporary_.empty()) {
        if (!error_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) Fail("cannot replace it: " + Reason(errno));
        if (error_) unlink(temporary_.c_str());
    }
    return error_;
}

DescriptorOutput::DescriptorOutput(int fd, std::string name)
    : fd_(fd)
    , name_(std::move(name))
{
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0) unusable_ = name_ + ": cannot write it: " + Reason(errno);
    else if ((flags & O_ACCMODE) == O_RDONLY) unusable_ = name_ + ": cannot write it: " + Reason(EBADF);
    struct stat info { };
    if (!unusable_ && fstat(fd_, &info) == 0) streaming_ = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(fd_) != 0;
}

DescriptorOutput::~DescriptorOutput() { Finish(); }

bool DescriptorOutput::Flush()
{
    if (unusable_) {
        if (written_ && !error_) error_ = unusable_;
        return false;
    }
    if (error_) return false;
    if (const int e = WriteAll(fd_, buffer_)) error_ = name_ + ": " + WriteFailure(e);
    buffer_.clear();
    return !error_;
}

void DescriptorOutput::Write(std::string_view bytes)
{
    if (error_ || finished_) return;
    written_ = true;
    buffer_ += bytes;
    if (streaming_ || buffer_.size() >= kFlushAt) Flush();
}

FileError DescriptorOutput::Finish()
{
    if (finished_) return error_;
    finished_ = true;
    Flush();
    if (!unusable_ && close(fd_) != 0 && !error_) error_ = name_ + ": writing failed: " + Reason(errno);
    return error_;
}

void IgnoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void HoldStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

} // namespace quorvale
