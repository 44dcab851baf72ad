/*
 * Ties a uniquely named folder to an object's lifetime, with helpers that write a test's files
 * into it and read any file back byte for byte.
 */
#pragma once
// A fresh folder for one test's files, removed afterwards.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quorvale::testing {

class TempDir {
public:
    TempDir()
    {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string of
        // its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvale-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // A copy's destructor would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace quorvale::testing
