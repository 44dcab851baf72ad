/*
 * Hashes a file or bytes in memory with Nettle, through one small class that takes Add calls and
 * then a single Hex.
 */
#include "FileDigest.h"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <array>

#include "files/FileReader.h"

namespace quorvale {
namespace {

class Sha256 {
public:
    Sha256() { sha256_init(&context_); }
    void Add(std::string_view bytes) { sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())); }

    std::string Hex()
    {
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest {};
        // Also resets the context, so a second Hex would give the digest of no bytes.
        sha256_digest(&context_, digest.size(), digest.data());
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t byte : digest) {
            // High half first: byte 0xAF becomes "af".
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
        return hex;
    }

private:
    sha256_ctx context_ {};
};

} // namespace

FileDigest Sha256OfFile(const std::string& path)
{
    struct stat status { };
    // Checked before opening. If stat itself fails, Open goes on to report the reason.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return {};
    auto opened = FileReader::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return { std::nullopt, *error };
    FileReader& reader = std::get<FileReader>(opened);
    Sha256 hash;
    for (std::string_view chunk = reader.Read(); !chunk.empty(); chunk = reader.Read()) hash.Add(chunk);
    // An empty chunk can mean a failed read as well as the end, so a partial hash must not be
    // returned.
    if (reader.Error()) return { std::nullopt, reader.Error() };
    return { hash.Hex(), std::nullopt };
}

std::string Sha256Of(std::string_view bytes)
{
    Sha256 hash;
    hash.Add(bytes);
    return hash.Hex();
}

} // namespace quorvale
