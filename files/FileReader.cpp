#include "FileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvale {

std::variant<FileReader, std::string> FileReader::Open(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return path + ": cannot open it: " + std::strerror(errno);
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return path + ": cannot open it: " + std::strerror(EISDIR);
    }
    return FileReader(fd, path);
}

FileReader::FileReader(int fd, std::string path)
    : fd_(fd)
    , path_(std::move(path))
{
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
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
        const ssize_t n = read(fd_, buffer_.data(), limit);
        if (n >= 0) return { buffer_.data(), std::size_t(n) };
        if (errno == EINTR) continue;
        error_ = path_ + ": reading failed: " + std::strerror(errno);
        return {};
    }
}

FileError ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes)
{
    auto opened = FileReader::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    FileReader& reader = std::get<FileReader>(opened);
    bytes.clear();
    for (;;) {
        const std::string_view chunk = reader.Read();
        if (reader.Error()) return reader.Error();
        if (chunk.empty()) return std::nullopt;
        if (bytes.size() + chunk.size() > limit)
            return path + ": the file is larger than " + std::to_string(limit / (1024 * 1024)) + " MB";
        bytes += chunk;
    }
}

} // namespace quorvale
