#include "FileReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvale {
namespace {

std::atomic<bool> waitsStopped { false };
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

thread_local WaitsEndWhen* innermostCheck = nullptr;
thread_local bool checking = false;

} // namespace

void StopWaiting(bool stop) { waitsStopped.store(stop); }

WaitsEndWhen::WaitsEndWhen(std::function<bool()> check)
    : check_(std::move(check))
    , outer_(innermostCheck)
{
    innermostCheck = this;
}

WaitsEndWhen::~WaitsEndWhen() { innermostCheck = outer_; }

bool WaitsShouldEnd()
{
    if (waitsStopped.load()) return true;
    // A check that itself reads or waits is not asked again from within.
    if (checking) return false;
    checking = true;
    bool end = false;
    for (const WaitsEndWhen* c = innermostCheck; c && !end; c = c->outer_) end = c->check_();
    checking = false;
    return end;
}

namespace {

// The path escaped as ShownPath says, whatever its length.
std::string Escaped(std::string_view path)
{
    std::string shown;
    bool plain = !path.empty();
    for (std::size_t k = 0; k < path.size();) {
        const auto byte = static_cast<unsigned char>(path[k]);
        // The length of a well-formed UTF-8 sequence starting here, 0 when there is none; C1
        // controls (U+0080..U+009F) count as none, since some terminals obey them.
        std::size_t length = byte < 0x80  ? 1
            : byte >= 0xC2 && byte < 0xE0 ? 2
            : byte >= 0xE0 && byte < 0xF0 ? 3
            : byte >= 0xF0 && byte < 0xF5 ? 4
                                          : 0;
        if (length > 1 && (k + length > path.size() || (byte == 0xC2 && static_cast<unsigned char>(path[k + 1]) < 0xA0))) length = 0;
        for (std::size_t c = 1; c < length; ++c)
            if ((static_cast<unsigned char>(path[k + c]) & 0xC0) != 0x80) length = 0;
        if (length == 1 && byte >= 0x20 && byte != 0x7F && byte != '"' && byte != '\\') {
            shown += char(byte);
        } else if (length > 1) {
            shown.append(path, k, length);
        } else {
            length = 1;
            plain = false;
            static constexpr char kNamed[] = { 'a', 'b', 't', 'n', 'v', 'f', 'r' };
            static constexpr char kHex[] = "0123456789abcdef";
            if (byte == '"' || byte == '\\') shown += { '\\', char(byte) };
            else if (byte >= 7 && byte <= 13) shown += { '\\', kNamed[byte - 7] };
            else shown += { '\\', 'x', kHex[byte >> 4], kHex[byte & 15] };
        }
        k += length;
    }
    return plain ? shown : '"' + shown + '"';
}

} // namespace

std::string ShownPath(const std::string& path)
{
    std::string shown = Escaped(path);
    return shown.size() <= kMostShown + 2 ? shown : ShownText(path, kMostShown);
}

std::variant<FileReader, std::string> FileReader::Open(const std::string& path, Waiting waiting)
{
    const std::string shown = ShownPath(path);
    // Opened without blocking: a FIFO opens at once even with no writer; without waiting it is
    // then refused, and with waiting its reads wait where a stop can end them.
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR && !WaitsShouldEnd());
    if (fd < 0) return shown + ": cannot open it: " + std::strerror(errno);
    struct stat info { };
    const bool known = fstat(fd, &info) == 0;
    if (known && S_ISDIR(info.st_mode)) {
        close(fd);
        return shown + ": cannot open it: " + std::strerror(EISDIR);
    }
    if (waiting == Waiting::Never && known && !S_ISREG(info.st_mode)) {
        close(fd);
        return shown + ": cannot open it: it is not a regular file";
    }
    FileReader reader(fd, shown);
    reader.waits_ = !known || !S_ISREG(info.st_mode);
    if (!reader.waits_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return reader;
}

FileReader::FileReader(int fd, std::string path)
    : fd_(fd)
    , path_(std::move(path))
{
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , waits_(other.waits_)
    , path_(std::move(other.path_))
    , buffer_(std::move(other.buffer_))
    , error_(std::move(other.error_))
{
}

FileReader& FileReader::operator=(FileReader&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        waits_ = other.waits_;
        path_ = std::move(other.path_);
        buffer_ = std::move(other.buffer_);
        error_ = std::move(other.error_);
    }
    return *this;
}

FileReader::~FileReader()
{
    if (fd_ >= 0) close(fd_);
}

std::string_view FileReader::Read(std::size_t limit)
{
    if (error_ || fd_ < 0) return {};
    buffer_.resize(limit);
    for (;;) {
        // Checked before every read, so that an endless stream is stopped as well as a wait.
        if (WaitsShouldEnd()) {
            error_ = path_ + ": reading stopped";
            return {};
        }
        if (waits_) {
            // Waits until there are bytes or the writer has gone; a FIFO no writer has opened yet
            // is waited on, as a plain open waits. poll is never restarted after a signal, and
            // wakes now and then in case the stop came just before it began to wait.
            pollfd ready { fd_, POLLIN, 0 };
            if (poll(&ready, 1, 200) <= 0) continue;
        }
        const ssize_t n = read(fd_, buffer_.data(), limit);
        if (n >= 0) return { buffer_.data(), std::size_t(n) };
        if (errno == EINTR || (waits_ && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
        error_ = path_ + ": reading failed: " + std::strerror(errno);
        return {};
    }
}

std::string CutShort(std::string_view text, std::size_t most)
{
    if (text.size() <= most) return std::string(text);
    return std::string(text.substr(0, most > 3 ? most - 3 : 0)) + "...";
}

std::string ShownText(std::string_view text, std::size_t most)
{
    // Escapes make the shown text longer than the bytes: as many bytes are kept as fit.
    const auto shown = [&](std::size_t bytes) { return Escaped(CutShort(text, bytes)); };
    std::size_t fits = 0, tooMany = std::min(text.size(), most) + 1;
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        (shown(middle).size() <= most + 2 ? fits : tooMany) = middle;
    }
    return shown(fits);
}

FileError ReadWholeFile(
    const std::string& path, std::size_t limit, std::string& bytes, Waiting waiting, const std::function<bool(std::string_view)>& goOn)
{
    auto opened = FileReader::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    FileReader& reader = std::get<FileReader>(opened);
    bytes.clear();
    bool reserved = false;
    while (!goOn || goOn(bytes)) {
        // A regular file's bytes in one block, once its first chunk let the reading go on: grown
        // chunk by chunk, a large file would leave blocks of half its size and more behind, which
        // a heap that never shrinks (the page's) keeps.
        if (!reserved && !bytes.empty()) {
            reserved = true;
            std::error_code unknown;
            if (const auto size = std::filesystem::file_size(path, unknown); !unknown && size <= limit) bytes.reserve(std::size_t(size));
        }
        const std::string_view chunk = reader.Read();
        if (reader.Error()) return reader.Error();
        if (chunk.empty()) return std::nullopt;
        if (bytes.size() + chunk.size() > limit)
            return ShownPath(path) + ": the file is larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
        bytes += chunk;
    }
    return std::nullopt;
}

} // namespace quorvale
