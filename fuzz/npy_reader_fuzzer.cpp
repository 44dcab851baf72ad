// libFuzzer target for the .npy reader: any bytes either give a World of valid cell codes that
// writes back and reads again to itself, or a refusal that is one short line with no raw control
// bytes; never a crash, a deep recursion or a read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "worldfile/NpyWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseNpy(bytes);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        if (error->empty() || error->size() > 600) std::abort();
        for (const char c : *error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        return 0;
    }
    const WorldGrid& world = std::get<WorldGrid>(parsed);
    for (auto code : world)
        if (code >= kCodeCount) std::abort();
    // The header alone tells the same side, from the file's first bytes.
    const auto layout = ParseNpyHeader(bytes);
    if (!std::holds_alternative<NpyLayout>(layout) || std::get<NpyLayout>(layout).side != world.Side()) std::abort();
    const auto again = ParseNpy(NpyBytes(world));
    if (!std::holds_alternative<WorldGrid>(again) || std::get<WorldGrid>(again) != world) std::abort();
    return 0;
}
