#pragma once
// Where the program's outputs go (world files, CSV rows, summaries, pictures): a file at a path
// the user named, or standard output. Every byte is checked on its way out, flushing and closing
// included, and the first failure is kept and reported with the operating system's reason.
//
// A file is written the safe way, which still does only what a plain write to the path could:
//   - a symbolic link is followed, so the file it names gets the bytes and the link stays;
//   - a regular file (or a new one) is written to a temporary file beside it, synced, and
//     renamed over it only once everything is written, keeping its owner and permission bits
//     where the process may set them; a failure leaves the old file as it was;
//   - a file the user may not write is refused, as a plain write would be;
//   - a file the user may write in a folder they may not is written in place, its old bytes cut
//     off only once the new ones are all written;
//   - a device or a pipe is written directly, never replaced; when the program may not wait
//     (Waiting::Never), a reader that takes nothing for 2 seconds fails the write;
//   - a path that names one of the program's open descriptors (/dev/stdout, /dev/fd/N,
//     /proc/self/fd/N) is written through that descriptor, as a shell's redirection left it:
//     at its offset, appending when it was opened for appending.
// Temporary files are named ".NAME.quorvale-PID-XXXXXX"; one that a killed run left beside NAME
// (its process gone) is removed the next time NAME is written.

#include <memory>
#include <string>
#include <string_view>

#include "FileReader.h"

namespace quorvale {

class TextSink {
public:
    virtual ~TextSink() = default;
    // Whether anything could be written at all, asked before the work that makes the output.
    virtual FileError CanWrite() const { return std::nullopt; }
    virtual void Write(std::string_view bytes) = 0;
    // Delivers every byte written; the first failure ("name: reason") or nothing.
    virtual FileError Finish() = 0;
};

class OutputFile final : public TextSink {
public:
    // Opens the output for `path`, or says why it cannot be written ("path: reason").
    static std::variant<std::unique_ptr<OutputFile>, std::string> Open(const std::string& path, Waiting waiting = Waiting::Allowed);

    // Whether `path` could be opened, checked without creating or changing anything there.
    static FileError CanWrite(const std::string& path);

    ~OutputFile() override; // unfinished: the temporary file goes, the old file stays
    void Write(std::string_view bytes) override;
    FileError Finish() override;

private:
    OutputFile() = default;
    bool Flush();
    void Fail(const std::string& what);

    int fd_ = -1;
    std::string name_; // the path as the user gave it
    std::string target_; // where a replacing file is renamed to
    std::string temporary_; // empty when writing directly
    std::string buffer_;
    std::size_t written_ = 0;
    int patience_ = -1; // how long a write waits on a reader, in ms; -1: as long as it takes
    bool inPlace_ = false;
    FileError error_;
    bool finished_ = false;
};

// A descriptor the program was given, such as standard output: written directly, and closed
// at Finish so that a failure to close is seen too. Whether it is open for writing is looked
// at when this is made, before anything else can take its number. Into a pipe or a terminal
// every Write goes at once, so that a reader sees each row as it comes.
class DescriptorOutput final : public TextSink {
public:
    DescriptorOutput(int fd, std::string name);
    ~DescriptorOutput() override;
    FileError CanWrite() const override { return unusable_; }
    void Write(std::string_view bytes) override;
    FileError Finish() override;

private:
    bool Flush();
    int fd_;
    std::string name_;
    std::string buffer_;
    FileError unusable_;
    FileError error_;
    bool finished_ = false;
    bool written_ = false;
    bool streaming_ = false;
};

// A write into a pipe whose reader has gone, or past the file-size limit, fails with its reason
// (which every output reports) instead of ending the program.
void IgnoreWriteSignals();

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file the program
// opens later takes the place of standard input, output or error.
void HoldStandardDescriptors();

} // namespace quorvale
