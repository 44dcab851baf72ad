#include "WorldText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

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
        if (pos_ == view_.size() && !stopped_) Load();
        return pos_ == view_.size();
    }
    // Ends the reading here, as if the text ended.
    void Stop()
    {
        stopped_ = true;
        view_ = {};
        pos_ = 0;
    }
    bool Stopped() const { return stopped_; }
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
    bool stopped_ = false;
};

// Bounds on what a value and the space between values may take: far beyond any file written by
// hand or by a program, and short enough that a file of nothing but blanks or zeros is given up
// on at once rather than read whole.
constexpr long long kMostBlanks = 1 << 20;
constexpr int kMostDigits = 20;

// Past the blanks after a World's last value; a run too long to be anything but padding ends the
// reading there, as the end of the text would.
void SkipTrailingBlanks(Reader& in)
{
    for (long long run = 0; !in.AtEnd() && in.Kind() == Blank; ++run) {
        if (run == kMostBlanks) in.Stop();
        else in.Advance();
    }
}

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
    const int side = world.Side();
    std::string text;
    text.reserve(std::size_t(side) * (2 * std::size_t(side) + 2));
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            text += char('0' + world[world.Index(x, y)]);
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

std::variant<WorldGrid, WorldTextError> ParseWorldText(std::string_view text, WorldSide side)
{
    bool given = false;
    return ParseWorldText(
        [&]() -> std::string_view {
            if (given) return {};
            given = true;
            return text;
        },
        side);
}

std::variant<WorldGrid, WorldTextError> ParseWorldText(const std::function<std::string_view()>& nextChunk, WorldSide side)
{
    // The values are kept as they come; until the first line has ended, the side may be unknown.
    std::vector<std::uint8_t> values;
    bool settled = side.side && !side.check;
    const bool inferred = !side.side;
    long long otherSide = 0; // a side the first line tells, other than the one given
    long long needed = side.side ? std::int64_t(*side.side) * *side.side : 0;
    if (settled) values.reserve(std::size_t(needed));
    // `firstLine` values on the first line: a side, unless a line that long could be none.
    const auto settle = [&](long long firstLine) {
        settled = true;
        const bool tellsASide = IsWorldSide(firstLine);
        if (!side.side) side.side = tellsASide ? int(firstLine) : kWorldSide;
        else if (tellsASide && firstLine != *side.side) otherSide = firstLine;
        needed = std::int64_t(*side.side) * *side.side;
        // A side the first line tells is a guess: a 200 x 200 file may break its lines anywhere,
        // and one that holds just the window's 40000 values is that, whatever its first line.
        if (inferred) needed = std::max<long long>(needed, kCellCount);
        values.reserve(std::size_t(needed));
    };
    // The side a file's values make when its side was left to it: the first line's, or the
    // window's for 40000 values; none for any other number.
    const auto inferredSide = [&](long long count) -> std::optional<int> {
        if (count == std::int64_t(*side.side) * *side.side) return *side.side;
        if (count == kCellCount) return kWorldSide;
        return std::nullopt;
    };
    const auto inferredMismatch = [&](const std::string& count) {
        return WorldTextError { 0,
            "its first line holds " + std::to_string(*side.side) + " values, a world of side " + std::to_string(*side.side) + ", but " + count
                + " (a world of side " + std::to_string(*side.side) + " needs " + std::to_string(std::int64_t(*side.side) * *side.side)
                + ", one of side 200 needs 40000; say the side to read it as another)" };
    };
    int worldSide = 0;
    // A file whose first line tells another side than the one given is refused when it holds
    // just that side's values: a World of that side. A 200 x 200 file, however its lines run,
    // holds as many values as the side given asks for, or more.
    const auto mismatch = [&] {
        return WorldTextError { 0,
            "its first line holds " + std::to_string(otherSide) + " values, a world of side " + std::to_string(otherSide) + ", not of side "
                + std::to_string(*side.side) };
    };
    Reader in(nextChunk);
    for (long long n = 1;; ++n) {
        if (side.side && n > needed) break;
        if (!settled && n > kMaxSide + 1) settle(0);
        for (long long run = 0; !in.AtEnd() && in.Kind() == Blank; ++run) {
            if (run == kMostBlanks) in.Stop();
            else {
                if (!settled && in.Peek() == '\n') settle(n - 1);
                in.Advance();
            }
        }
        if (in.AtEnd()) {
            if (!settled) settle(n - 1);
            if (n > needed) break;
            if (otherSide && n - 1 == otherSide * otherSide) return mismatch();
            // A file that went on past the blanks did not end: the reading gave up on it.
            const std::string ended = in.Stopped()
                ? "reading gave up after " + std::to_string(n - 1) + " values, at more than " + std::to_string(kMostBlanks) + " blanks in a row"
                : "the file ends after " + std::to_string(n - 1) + " values";
            if (inferred && *side.side != kWorldSide) {
                if (const auto made = inferredSide(n - 1)) {
                    worldSide = *made;
                    break;
                }
                return inferredMismatch(ended);
            }
            return WorldTextError { 0, ended + "; a world needs " + std::to_string(needed) };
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
        for (int digits = 0; !in.AtEnd() && in.Kind() == Digit; ++digits) {
            if (digits == kMostDigits) return WorldTextError { n, "a number of more than " + std::to_string(kMostDigits) + " digits" };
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
        values.push_back(std::uint8_t(value));
    }
    // A side told by the first line is checked against what follows: a file whose first line
    // tells a wider World and that runs on past the side given's last value is that World, not
    // one of the side given (whose files, however their lines run, end there). Nothing more of
    // it is read.
    if (otherSide > *side.side) {
        SkipTrailingBlanks(in);
        if (!in.AtEnd()) return mismatch();
    }
    if (inferred && *side.side != kWorldSide && worldSide == 0) {
        SkipTrailingBlanks(in);
        if (!in.AtEnd()) return inferredMismatch("more than " + std::to_string(needed) + " values follow");
        worldSide = *inferredSide(needed);
    }
    WorldGrid world(worldSide ? worldSide : *side.side);
    std::copy_n(values.begin(), world.size(), world.begin());
    return world;
}

} // namespace quorvale
