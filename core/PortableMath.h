#pragma once
// The few real functions the candidate search needs, computed with + - * / only. IEEE 754
// rounds those four the same way on every machine, so a seed gives the same Run on the desktop,
// the command line and in the browser, whatever the platform's own log or pow would round to.

#include <cstdint>
#include <cstring>

namespace quorvale {

// std::bit_cast, which the standard library of the browser build lacks.
template <typename To, typename From> To BitsAs(const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The natural logarithm of a positive, normal x, to within a few units in the last place.
inline double PortableLog(double x)
{
    // x = m * 2^e with m in [sqrt(1/2), sqrt(2)); log m = 2 atanh(s), s = (m - 1) / (m + 1).
    const auto bits = BitsAs<std::uint64_t>(x);
    int e = int((bits >> 52) & 0x7FF) - 1023;
    double m = BitsAs<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    // |s| <= 0.1716, so s2 <= 0.0295 and eleven terms of the series reach below 2^-53.
    double sum = 1.0 / 23;
    for (int k = 21; k >= 1; k -= 2) sum = sum * s2 + 1.0 / k;
    constexpr double kLn2High = 6.93147180369123816490e-01; // ln 2, split so e * high is exact
    constexpr double kLn2Low = 1.90821492927058770002e-10;
    return e * kLn2High + (e * kLn2Low + 2 * s * sum);
}

// base^exponent for exponent >= 0, by repeated squaring.
inline double PortablePow(double base, std::uint32_t exponent)
{
    double result = 1;
    for (; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result *= base;
        base *= base;
    }
    return result;
}

} // namespace quorvale
