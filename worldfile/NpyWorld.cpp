/*
 * Turns a world into the bytes of a numpy .npy array and back. Reading has two steps:
 * ParseNpyHeader() checks the header and reduces it to an NpyLayout, and ParseNpyData() uses that
 * layout to check and copy the cells; ParseNpy() does both for a file held whole. HeaderScanner
 * and TupleOfNumbers() work on views into the caller's bytes, which must stay alive meanwhile. A
 * failure comes back as the string alternative of the variant, worded for the user.
 */
#include "NpyWorld.h"

#include <map>
#include <optional>
#include <vector>

#include "files/FileReader.h"

namespace quorvale {
namespace {

// Six bytes: the hex escape ends at the N, which is no hex digit. The two version bytes therefore
// stand at offsets 6 and 7.
constexpr std::string_view kMagic = "\x93NUMPY";

// Goes from the last byte to the first, so 0x76 0x00 gives 0 and then 118. The cast keeps bytes
// from 0x80 up from being sign-extended over the higher bits. No bytes give 0.
std::size_t LittleEndian(std::string_view bytes)
{
    std::size_t value = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[k]);
    return value;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Signs, points and digits belong to a word, so "False", "-1" and "200L" are each taken in one
// piece.
bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-' || c == '.';
}

// The header's dictionary literal, scanned left to right: each key's value is kept as the text
// it is written with. Brackets are matched by counting, never by recursion, so a header's depth
// costs nothing.
class HeaderScanner {
public:
    explicit HeaderScanner(std::string_view text)
        : text_(text)
    {
    }

    // The keys and their values' text, or why the header is no dictionary numpy writes.
    std::variant<std::map<std::string, std::string_view>, std::string> Entries()
    {
        std::map<std::string, std::string_view> entries;
        SkipBlanks();
        if (!Eat('{')) return std::string("the .npy header is not a dictionary");
        for (;;) {
            SkipBlanks();
            // Tested at the top of each round, so "{}" and a comma before the closing brace are
            // both accepted.
            if (Eat('}')) break;
            const std::string_view key = Value();
            // Value() returns a string with both its quotes, or nothing when it does not end, so a
            // leading quote here also assures the closing one. The name is the text between them,
            // with escapes left as written.
            if (key.size() < 2 || (key.front() != '\'' && key.front() != '"')) return std::string("the .npy header's keys are not all strings");
            SkipBlanks();
            if (!Eat(':')) return std::string("the .npy header is not a dictionary");
            SkipBlanks();
            const std::string_view value = Value();
            if (value.empty()) return std::string("the .npy header is not a dictionary");
            const std::string name(key.substr(1, key.size() - 2));
            // emplace() keeps the first value and reports the second, so a repeated key is refused
            // and neither value is chosen silently.
            if (!entries.emplace(name, value).second) return "the .npy header gives " + ShownText(name, 40) + " twice";
            SkipBlanks();
            if (Eat(',')) continue;
            if (Eat('}')) break;
            return std::string("the .npy header is not a dictionary");
        }
        SkipBlanks();
        // The blanks and line feed that pad a header have just been skipped; anything else after
        // the brace is an error.
        if (at_ != text_.size()) return std::string("the .npy header goes on after its dictionary");
        return entries;
    }

private:
    void SkipBlanks()
    {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }

    bool Eat(char c)
    {
        if (at_ == text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    // Past the string that opens at `at_`; false when it does not end.
    bool SkipString()
    {
        // Must be called with `at_` on a quote; the same kind of quote ends the string. A
        // backslash takes the next character with it, so \' does not end it. After a false `at_`
        // may lie beyond the end, so the scan must stop, as the callers do.
        const char quote = text_[at_++];
        for (; at_ < text_.size(); ++at_) {
            if (text_[at_] == '\\') ++at_;
            else if (text_[at_] == quote) {
                ++at_;
                return true;
            }
        }
        return false;
    }

    // One value's text: a string, a word (a name or a number) or a bracketed whole; empty when
    // none begins here.
    std::string_view Value()
    {
        const std::size_t start = at_;
        if (at_ == text_.size()) return {};
        const char c = text_[at_];
        if (c == '\'' || c == '"') return SkipString() ? text_.substr(start, at_ - start) : std::string_view();
        if (c == '(' || c == '[' || c == '{') {
            // One depth counter serves all three kinds of bracket. Strings are skipped whole, so a
            // bracket inside quotes does not count. For "(200, 200)" the depth goes to 1 and back
            // to 0, and the closing bracket is included in the result.
            long depth = 0;
            while (at_ < text_.size()) {
                const char d = text_[at_];
                if (d == '\'' || d == '"') {
                    if (!SkipString()) return {};
                    continue;
                }
                if (d == '(' || d == '[' || d == '{') ++depth;
                if ((d == ')' || d == ']' || d == '}') && --depth == 0) return text_.substr(start, ++at_ - start);
                ++at_;
            }
            return {};
        }
        while (at_ < text_.size() && IsWordChar(text_[at_])) ++at_;
        // When no word begins here the result is empty and `at_` has not moved; Entries() turns
        // that into an error.
        return text_.substr(start, at_ - start);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The whole numbers of a tuple's text, "(200, 200)" or "(200L, 200L,)"; none when it is no
// tuple of whole numbers. A number too long to be a side is kept as -1.
std::optional<std::vector<long long>> TupleOfNumbers(std::string_view text)
{
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return std::nullopt;
    std::vector<long long> numbers;
    std::size_t at = 1;
    const std::size_t end = text.size() - 1;
    const auto skipBlanks = [&] {
        while (at < end && IsBlank(text[at])) ++at;
    };
    for (;;) {
        skipBlanks();
        // Reached for "()" and after a closing comma, as in "(200, 200,)"; the first gives an
        // empty list, which the caller refuses by its size.
        if (at == end) return numbers;
        const std::size_t start = at;
        long long value = 0;
        while (at < end && text[at] >= '0' && text[at] <= '9') {
            // Stops growing before it could overflow: ten digits are kept exactly, an eleventh
            // makes the value -1, and it stays -1 while the remaining digits are passed over.
            if (value >= 0) value = value < 1'000'000'000 ? value * 10 + (text[at] - '0') : -1;
            ++at;
        }
        // No digit where a number should begin, as with a minus sign, a name or two commas in a
        // row.
        if (at == start) return std::nullopt;
        // Python reads no decimal number with a leading zero ("0200"), but for zeros alone.
        if (text[start] == '0' && text.substr(start, at - start).find_first_not_of('0') != std::string_view::npos) return std::nullopt;
        if (at < end && text[at] == 'L') ++at;
        numbers.push_back(value);
        skipBlanks();
        if (at == end) return numbers;
        if (text[at++] != ',') return std::nullopt;
    }
}

std::string HeaderSays(std::string_view header) { return ": its header says " + ShownText(header, 200); }

} // namespace

// substr() shortens the view when fewer bytes are given, so short or empty input just compares
// unequal.
bool IsNpy(std::string_view firstBytes) { return firstBytes.substr(0, kMagic.size()) == kMagic; }

// Writes format 1.0 with unsigned bytes in row order. For side 200 the dictionary takes 63
// characters: 6 + 4 + 63 + 1 = 74, so 54 blanks bring the data to offset 128, and the stored
// length is 63 + 54 + 1 = 118.
std::string NpyBytes(const WorldGrid& world)
{
    const int side = world.Side();
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (" + std::to_string(side) + ", " + std::to_string(side) + "), }";
    // Format 1.0: the magic, the version, the header's length in 16 bits; the data starts at a
    // multiple of 64 bytes, the header padded with blanks and ended by a line feed.
    const std::size_t unpadded = kMagic.size() + 4 + header.size() + 1;
    // The outer remainder makes the padding 0, not 64, when the length already fits.
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    std::string bytes(kMagic);
    bytes += '\x01';
    bytes += '\x00';
    // Low byte first, as LittleEndian() reads it. The header stays far below 65536 bytes, so two
    // bytes hold its length.
    bytes += char(header.size() & 0xFF);
    bytes += char(header.size() >> 8);
    bytes += header;
    const std::size_t start = bytes.size();
    bytes.resize(start + world.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) bytes[start + std::size_t(y) * std::size_t(side) + std::size_t(x)] = char(world[world.Index(x, y)]);
    return bytes;
}

// Needs just the beginning of a file, up to the end of the header, and does not look at the data.
// Each length is checked before the bytes it covers are read.
std::variant<NpyLayout, std::string> ParseNpyHeader(std::string_view bytes)
{
    if (!IsNpy(bytes) || bytes.size() < kMagic.size() + 2) return "not an .npy file";
    const int major = static_cast<unsigned char>(bytes[6]), minor = static_cast<unsigned char>(bytes[7]);
    // numpy writes and reads the versions 1.0, 2.0 and 3.0 only.
    if (major < 1 || major > 3 || minor != 0)
        return "an .npy format version (" + std::to_string(major) + "." + std::to_string(minor) + ") this program does not read";
    // Version 1 stores the length in 2 bytes, so the header starts at 10; versions 2 and 3 use 4
    // bytes, and it starts at 12.
    const std::size_t lengthBytes = major == 1 ? 2 : 4;
    const std::size_t headerStart = 8 + lengthBytes;
    if (bytes.size() < headerStart) return "the .npy header is cut short";
    const std::size_t headerLength = LittleEndian(bytes.substr(8, lengthBytes));
    // Comes before the test for a cut header, so a huge stored length is reported as such and not
    // as missing bytes.
    if (headerLength > kMostNpyHeader) return "the .npy header is longer than " + std::to_string(kMostNpyHeader) + " bytes";
    if (bytes.size() < headerStart + headerLength) return "the .npy header is cut short";
    const std::string_view header = bytes.substr(headerStart, headerLength);

    auto scanned = HeaderScanner(header).Entries();
    if (auto* error = std::get_if<std::string>(&scanned)) return *error + HeaderSays(header);
    const auto& entries = std::get<std::map<std::string, std::string_view>>(scanned);
    // A missing key gives an empty view, which the check of that entry then refuses with its own
    // message.
    const auto entry = [&](const char* key) {
        const auto found = entries.find(key);
        return found == entries.end() ? std::string_view() : found->second;
    };

    for (const auto& [key, value] : entries)
        if (key != "descr" && key != "fortran_order" && key != "shape")
            return "the .npy header holds " + ShownText(key, 40) + ", a key numpy does not write" + HeaderSays(header);

    NpyLayout layout;
    std::string_view descr = entry("descr");
    // The value still has its quotes: '|u1' loses them, then the byte-order mark, and leaves u1.
    // The order mark means nothing for single bytes, so any of the four is accepted.
    if (descr.size() >= 2 && (descr.front() == '\'' || descr.front() == '"')) descr = descr.substr(1, descr.size() - 2);
    if (!descr.empty() && (descr.front() == '|' || descr.front() == '<' || descr.front() == '>' || descr.front() == '=')) descr.remove_prefix(1);
    if (descr != "u1" && descr != "i1") return "the array is not of bytes (uint8)" + HeaderSays(header);
    layout.signedBytes = descr == "i1";

    const auto shape = TupleOfNumbers(entry("shape"));
    if (!shape || shape->size() != 2) return "the array is not two-dimensional" + HeaderSays(header);
    const long long rows = (*shape)[0], columns = (*shape)[1];
    if (rows < 0 || columns < 0) return "the array's shape holds a number too long for a side: a world's side is 16 to 16384";
    if (rows != columns) return "the array is " + std::to_string(rows) + " x " + std::to_string(columns) + ", not square";
    // Checked while still a long long: a ten-digit side may not fit an int, so the conversion
    // below must come after.
    if (!IsWorldSide(rows)) return "a side of " + std::to_string(rows) + ": a world's side is 16 to 16384";
    layout.side = int(rows);

    const std::string_view order = entry("fortran_order");
    if (order != "True" && order != "False") return "the .npy header does not say the array's order" + HeaderSays(header);
    layout.fortranOrder = order == "True";
    layout.dataStart = headerStart + headerLength;
    return layout;
}

std::variant<WorldGrid, std::string> ParseNpyData(const NpyLayout& layout, std::string_view data)
{
    const int side = layout.side;
    const std::size_t cells = layout.DataSize();
    // The size must match exactly, neither short nor long; the loops below index `data` on the
    // strength of this.
    if (data.size() != cells)
        return "the array holds " + std::to_string(data.size()) + " bytes, not the " + std::to_string(cells) + " of a " + std::to_string(side) + " x "
            + std::to_string(side) + " world";
    WorldGrid world(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A Fortran-ordered array is read at the grid's own index, which relies on the grid
            // storing its cells column by column as that order does. Otherwise the offset is
            // counted by rows.
            const auto code
                = static_cast<unsigned char>(data[layout.fortranOrder ? world.Index(x, y) : std::size_t(y) * std::size_t(side) + std::size_t(x)]);
            if (code >= kCodeCount) {
                // For the message only: byte 255 is shown as -1 when the array is signed, and as
                // 255 when it is not.
                const int value = layout.signedBytes && code >= 128 ? int(code) - 256 : int(code);
                return "row " + std::to_string(y) + ", column " + std::to_string(x) + ": " + std::to_string(value) + " is not a cell code (0 to 5)";
            }
            world[world.Index(x, y)] = code;
        }
    return world;
}

std::variant<WorldGrid, std::string> ParseNpy(std::string_view bytes)
{
    auto layout = ParseNpyHeader(bytes);
    if (auto* error = std::get_if<std::string>(&layout)) return *error;
    const NpyLayout& l = std::get<NpyLayout>(layout);
    // The header check has made sure that `dataStart` is not beyond the end, so substr() cannot
    // throw.
    return ParseNpyData(l, bytes.substr(l.dataStart));
}

} // namespace quorvale
