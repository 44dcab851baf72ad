#include "NpyWorld.h"

#include <regex>

namespace quorvale {
namespace {

constexpr std::string_view kMagic = "\x93NUMPY";

std::size_t LittleEndian(std::string_view bytes)
{
    std::size_t value = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[k]);
    return value;
}

} // namespace

bool IsNpy(std::string_view firstBytes) { return firstBytes.substr(0, kMagic.size()) == kMagic; }

std::string NpyBytes(const WorldGrid& world)
{
    const int side = world.Side();
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (" + std::to_string(side) + ", " + std::to_string(side) + "), }";
    // Format 1.0: the magic, the version, the header's length in 16 bits; the data starts at a
    // multiple of 64 bytes, the header padded with blanks and ended by a line feed.
    const std::size_t unpadded = kMagic.size() + 4 + header.size() + 1;
    header.append((64 - unpadded % 64) % 64, ' ');
    header += '\n';
    std::string bytes(kMagic);
    bytes += '\x01';
    bytes += '\x00';
    bytes += char(header.size() & 0xFF);
    bytes += char(header.size() >> 8);
    bytes += header;
    const std::size_t start = bytes.size();
    bytes.resize(start + world.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) bytes[start + std::size_t(y) * std::size_t(side) + std::size_t(x)] = char(world[world.Index(x, y)]);
    return bytes;
}

std::variant<WorldGrid, std::string> ParseNpy(std::string_view bytes)
{
    if (!IsNpy(bytes) || bytes.size() < kMagic.size() + 4) return "not an .npy file";
    const int major = static_cast<unsigned char>(bytes[6]);
    if (major < 1 || major > 3) return "an .npy format version (" + std::to_string(major) + ") this program does not read";
    const std::size_t lengthBytes = major == 1 ? 2 : 4;
    const std::size_t headerStart = 8 + lengthBytes;
    if (bytes.size() < headerStart) return "the .npy header is cut short";
    const std::size_t headerLength = LittleEndian(bytes.substr(8, lengthBytes));
    if (bytes.size() < headerStart + headerLength) return "the .npy header is cut short";
    const std::string header(bytes.substr(headerStart, headerLength));

    std::smatch m;
    static const std::regex descr(R"('descr'\s*:\s*'([|<>=]?)([ui])1')");
    static const std::regex order(R"('fortran_order'\s*:\s*(True|False))");
    static const std::regex shape(R"('shape'\s*:\s*\(\s*(\d{1,9})\s*,\s*(\d{1,9})\s*,?\s*\))");
    if (!std::regex_search(header, m, descr)) return "the array is not of bytes (uint8): its header says " + header;
    if (!std::regex_search(header, m, shape)) return "the array is not two-dimensional: its header says " + header;
    const long long rows = std::stoll(m[1]), columns = std::stoll(m[2]);
    if (rows != columns) return "the array is " + std::to_string(rows) + " x " + std::to_string(columns) + ", not square";
    if (!IsWorldSide(rows)) return "a side of " + std::to_string(rows) + ": a world's side is 16 to 16384";
    if (!std::regex_search(header, m, order)) return "the .npy header does not say the array's order";
    const bool fortran = m[1] == "True";

    const int side = int(rows);
    const std::size_t cells = std::size_t(side) * std::size_t(side);
    const std::string_view data = bytes.substr(headerStart + headerLength);
    if (data.size() != cells)
        return "the array holds " + std::to_string(data.size()) + " bytes, not the " + std::to_string(cells) + " of a " + std::to_string(side) + " x "
            + std::to_string(side) + " world";
    WorldGrid world(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const auto code = static_cast<unsigned char>(data[fortran ? world.Index(x, y) : std::size_t(y) * std::size_t(side) + std::size_t(x)]);
            if (code >= kCodeCount)
                return "row " + std::to_string(y) + ", column " + std::to_string(x) + ": " + std::to_string(code) + " is not a cell code (0 to 5)";
            world[world.Index(x, y)] = code;
        }
    return world;
}

} // namespace quorvale
