#include "WorldText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace quorvale {
namespace {

constexpr char kEndOfInput = 0x1A;

// What each byte is to the reader, looked up rather than compared byte by byte.
enum ByteKind : std::uint8_t { Other, Blank, Digit, Sign };
constexpr std::array<ByteKind, 256> kKinds = [] {
    std::array<ByteKind, 256> kinds {};
    for (unsigned char c : { ' ', '\t', '\n', '\r', '\v', '\f' }) kinds[c] = Blank;
    for (int c = '0'; c <= '9'; ++c) kinds[std::size_t(c)] = Digit;
    kinds['+'] = kinds['-'] = Sign;
    return kinds;
}();

// Reads the text as the loose rules see it: CR bytes do not exist and 0x1A is the end. The text
// comes in chunks, taken only when the reading gets to them; each is cleaned of CR bytes and cut
// at 0x1A as it comes.
class Reader {
public:
    explicit Reader(const std::function<std::string_view()>& nextChunk)
        : nextChunk_(nextChunk)
    {
    }

    bool AtEnd()
    {
        if (pos_ == view_.size()) Load();
        return pos_ == view_.size();
    }
    char Peek() const { return view_[pos_]; } // after AtEnd() said no
    ByteKind Kind() const { return kKinds[static_cast<unsigned char>(view_[pos_])]; }
    void Advance() { ++pos_; }

private:
    void Load()
    {
        view_ = {};
        pos_ = 0;
        while (!ended_ && view_.empty()) {
            std::string_view chunk = nextChunk_();
            if (chunk.empty()) {
                ended_ = true;
                return;
            }
            if (const void* end = std::memchr(chunk.data(), kEndOfInput, chunk.size())) {
                chunk = chunk.substr(0, std::size_t(static_cast<const char*>(end) - chunk.data()));
                ended_ = true;
            }
            if (!std::memchr(chunk.data(), '\r', chunk.size())) {
                view_ = chunk;
                continue;
            }
            cleaned_.clear();
            for (std::size_t at = 0; at < chunk.size();) {
                const std::size_t cr = std::min(chunk.find('\r', at), chunk.size());
                cleaned_.append(chunk.data() + at, cr - at);
                at = cr + 1;
            }
            view_ = cleaned_;
        }
    }

    const std::function<std::string_view()>& nextChunk_;
    std::string_view view_;
    std::string cleaned_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

std::string CharName(char c)
{
    if (c >= 0x20 && c <= 0x7E) return std::string("'") + c + "'";
    static const char* hex = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("the byte 0x") + hex[byte >> 4] + hex[byte & 15];
}

} // namespace

std::string WorldText(const WorldGrid& world)
{
    std::string text;
    text.reserve(std::size_t(kWorldSide) * (2 * kWorldSide + 2));
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            text += std::to_string(int(world[CellIndex(x, y)]));
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

std::string WorldTextError::Describe() const
{
    if (valueNumber == 0) return reason;
    return "value " + std::to_string(valueNumber) + ": " + reason;
}

std::variant<WorldGrid, WorldTextError> ParseWorldText(std::string_view text)
{
    bool given = false;
    return ParseWorldText([&]() -> std::string_view {
        if (given) return {};
        given = true;
        return text;
    });
}

std::variant<WorldGrid, WorldTextError> ParseWorldText(const std::function<std::string_view()>& nextChunk)
{
    WorldGrid world;
    Reader in(nextChunk);
    for (long long n = 1; n <= kCellCount; ++n) {
        while (!in.AtEnd() && in.Kind() == Blank) in.Advance();
        if (in.AtEnd()) {
            return WorldTextError { 0, "the file ends after " + std::to_string(n - 1) + " values; a world needs " + std::to_string(kCellCount) };
        }
        bool negative = false;
        const bool sign = in.Kind() == Sign;
        if (sign) {
            negative = in.Peek() == '-';
            in.Advance();
        }
        if (in.AtEnd() || in.Kind() != Digit) {
            if (!sign) return WorldTextError { n, CharName(in.Peek()) + " is not a number" };
            return WorldTextError { n, in.AtEnd() ? "a sign without digits at the end of the file" : "a sign without digits" };
        }
        // Accumulated as a magnitude so that -2147483648 still fits.
        std::int64_t magnitude = 0;
        constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
        while (!in.AtEnd() && in.Kind() == Digit) {
            magnitude = magnitude * 10 + (in.Peek() - '0');
            if (magnitude > kLimit) return WorldTextError { n, "the number does not fit in 32 bits" };
            in.Advance();
        }
        if (!negative && magnitude == kLimit) return WorldTextError { n, "the number does not fit in 32 bits" };
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < 0 || value >= kCodeCount) {
            return WorldTextError { n, std::to_string(value) + " is not a cell code (0 to 5)" };
        }
        // Values run x-major: all of column 0 first.
        world[std::size_t(n - 1)] = std::uint8_t(value);
    }
    return world;
}

} // namespace quorvale
