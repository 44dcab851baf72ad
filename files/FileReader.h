#pragma once
// Reading the files the user names (world files, bitmaps), chunk by chunk, with every failure
// reported as the operating system names it. A folder is refused; pipes and devices are read
// like files, so a reader that stops early never takes more than it asked for.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvale {

// A message naming the file and what went wrong, or nothing when all went well.
using FileError = std::optional<std::string>;

// The most characters a message shows of what it quotes (a path, bytes a file holds).
inline constexpr std::size_t kMostShown = 200;

// A path as messages show it: as it is when every character is printable, otherwise quoted,
// with control characters, quotes, backslashes and bytes that are no UTF-8 written as escapes
// ("a\nb", "\x1b[2J"), so that no file name can split a message's line or reach a terminal
// raw; cut to kMostShown characters ("..." in place of the rest) when it is longer.
std::string ShownPath(const std::string& path);

// `text` for a message, cut to at most `most` characters ("..." in place of the rest).
std::string CutShort(std::string_view text, std::size_t most);

// Bytes read from a file, for a message: shown as a path is, in at most `most` characters (and
// the quotes), so that nothing a file holds reaches a terminal raw or makes a message longer
// than a line.
std::string ShownText(std::string_view text, std::size_t most);

// Whether opening a file may wait on it. A command line reads and writes pipes and devices as
// they come, waiting for the other end as a plain open would; a window must never wait: there,
// only regular files are read, and a FIFO that nobody reads is refused at once.
enum class Waiting { Allowed, Never };

// Ends every wait on another program and every read: from then on every read fails ("reading
// stopped"), including one that waits on a pipe, a FIFO without a writer or a terminal, and so
// does every output that waits on one (a FIFO nobody opens, a reader that takes nothing:
// "writing stopped"), each within a fifth of a second. Safe to call from a signal handler;
// `false` lets reads and waits go on again.
void StopWaiting(bool stop = true);

// For as long as it lives, the waits and reads of the thread that made it also end when `check`
// says so: the interpreter's Ctrl-C, a recording told to give up. `check` runs on that thread,
// every fifth of a second of a wait and before every read; those made before it still hold.
class WaitsEndWhen {
public:
    explicit WaitsEndWhen(std::function<bool()> check);
    ~WaitsEndWhen();
    WaitsEndWhen(const WaitsEndWhen&) = delete;
    WaitsEndWhen& operator=(const WaitsEndWhen&) = delete;

private:
    friend bool WaitsShouldEnd();
    std::function<bool()> check_;
    WaitsEndWhen* outer_;
};

// Whether a wait or a read of this thread is to end now: StopWaiting, or a check of this thread's.
bool WaitsShouldEnd();

class FileReader {
public:
    // Opens `path` for reading, or says why it cannot be read ("path: reason").
    static std::variant<FileReader, std::string> Open(const std::string& path, Waiting waiting = Waiting::Allowed);

    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // The next bytes, at most `limit` of them; empty at the end of the file or after a failure,
    // which Error() then tells.
    std::string_view Read(std::size_t limit = kChunk);
    const FileError& Error() const { return error_; }

    static constexpr std::size_t kChunk = 64 * 1024;

private:
    FileReader(int fd, std::string path);
    int fd_ = -1;
    bool waits_ = false; // a pipe, a FIFO, a terminal: read without blocking, waiting in poll
    std::string path_; // as messages show it
    std::string buffer_;
    FileError error_;
};

// Reads the whole file into `bytes`; refused when it holds more than `limit` bytes. Reading
// stops early, with what was read, once `goOn` says the bytes so far need no more.
FileError ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, Waiting waiting = Waiting::Allowed,
    const std::function<bool(std::string_view)>& goOn = nullptr);

} // namespace quorvale
