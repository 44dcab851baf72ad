#pragma once
// The one random source of a simulation: xoshiro256++ seeded through SplitMix64. Fast enough
// for the candidate search, which draws once or a few times per move attempt.

#include <array>
#include <cstdint>

namespace quorvale {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);

    // Always inline, as Below: the search's loops draw in every attempt, and a call would take the
    // state out of the registers it stays in.
    [[gnu::always_inline]] std::uint64_t Next64()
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

    // Exactly uniform over 0..n-1 for 1 <= n <= 2^32: multiply-shift on 32 bits, redrawing the
    // few products that would favour some values (Lemire's method; a redraw is needed with a
    // chance below n / 2^32, and the division only then).
    [[gnu::always_inline]] std::uint32_t Below(std::uint32_t n) { return Below(n, std::uint32_t(Next64() >> 32)); }

    // The same, starting from 32 bits already drawn.
    [[gnu::always_inline]] std::uint32_t Below(std::uint32_t n, std::uint32_t bits)
    {
        std::uint64_t product = std::uint64_t(bits) * n;
        // Redrawn here, not in a call, which would keep the state out of registers.
        if (std::uint32_t(product) < n) [[unlikely]] {
            const std::uint32_t threshold = std::uint32_t(-n) % n;
            while (std::uint32_t(product) < threshold) product = std::uint64_t(std::uint32_t(Next64() >> 32)) * n;
        }
        return std::uint32_t(product >> 32);
    }

    // A double uniform over (0, 1], 53 bits.
    double OpenClosedUnit() { return double((Next64() >> 11) + 1) * 0x1.0p-53; }

    // The whole state, to be kept and given back later (a saved simulation).
    std::array<std::uint64_t, 4> State() const { return { s_[0], s_[1], s_[2], s_[3] }; }
    void Restore(const std::array<std::uint64_t, 4>& state)
    {
        for (std::size_t k = 0; k < 4; ++k) s_[k] = state[k];
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4] = {};
};

} // namespace quorvale
