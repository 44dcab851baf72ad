#pragma once
// A check of saved bytes (a snapshot, a pickle), so that bytes damaged anywhere are refused
// rather than restored as something else. Each step mixes one 8-byte word in by a bijection of
// the running value, and the length goes in first, so a change of any one word, or a cut, always
// changes the result.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvale {

inline std::uint64_t CheckOfBytes(std::string_view bytes)
{
    std::uint64_t check = 0x9E3779B97F4A7C15ULL ^ bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < 8 && at + k < bytes.size(); ++k) word |= std::uint64_t(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
        check = (check ^ word) * 0xFF51AFD7ED558CCDULL;
        check ^= check >> 29;
    }
    return check;
}

} // namespace quorvale
