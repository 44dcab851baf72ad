#pragma once
// The one random source of a simulation: xoshiro256++ seeded through SplitMix64. Fast enough
// for the candidate search, which draws several times per move attempt.

#include <cstdint>

namespace quorvale {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);

    std::uint64_t Next64()
    {
        const std::uint64_t result = Rotl(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // A value uniformly distributed over 0..2^31-1.
    std::int32_t Next31() { return std::int32_t(Next64() >> 33); }

    // A 31-bit value modulo n; 0 for n = 0, without drawing.
    int RandomBelow(int n) { return n == 0 ? 0 : Next31() % n; }

    // Maps 32 random bits onto 0..n-1 by multiply-shift: no division, and every value has the
    // same chance up to n / 2^32.
    static int Scale32(std::uint32_t bits, int n)
    {
        return int((std::uint64_t(bits) * std::uint64_t(n)) >> 32);
    }

    // Maps 64 random bits onto 0..n-1 by multiply-shift; the chances differ by at most n / 2^64.
    static int Scale64(std::uint64_t bits, int n)
    {
        __extension__ using Wide = unsigned __int128;
        return int((Wide(bits) * std::uint64_t(n)) >> 64);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4] = {};
};

} // namespace quorvale
