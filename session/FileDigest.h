#pragma once
// The SHA-256 of a file's whole content, read in chunks so that any size takes little memory.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvale {

// 64 lowercase hex digits; nothing when `path` is not a regular file (reading a pipe or a device
// to digest it would take what the program is about to read); "path: reason" when it cannot be
// read.
struct FileDigest {
    std::optional<std::string> sha256;
    std::optional<std::string> error;
};

FileDigest Sha256OfFile(const std::string& path);

// The SHA-256 of bytes in memory, as 64 lowercase hex digits.
std::string Sha256Of(std::string_view bytes);

} // namespace quorvale
