#pragma once
// Reading the files the user names (world files, bitmaps), chunk by chunk, with every failure
// reported as the operating system names it. A folder is refused; pipes and devices are read
// like files, so a reader that stops early never takes more than it asked for.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvale {

// A message naming the file and what went wrong, or nothing when all went well.
using FileError = std::optional<std::string>;

class FileReader {
public:
    // Opens `path` for reading, or says why it cannot be read ("path: reason").
    static std::variant<FileReader, std::string> Open(const std::string& path);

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
    std::string path_;
    std::string buffer_;
    FileError error_;
};

// Reads the whole file into `bytes`; refused when it holds more than `limit` bytes.
FileError ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes);

} // namespace quorvale
