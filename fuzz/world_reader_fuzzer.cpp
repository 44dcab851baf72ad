// libFuzzer target for the world file reader: any bytes either give a World of valid cell codes
// that writes back and reads again to itself, or a refusal; never a crash or a read out of
// bounds. The first byte sets the size of the chunks the rest arrives in (1 to 4081 bytes), and
// the answer must not depend on it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "worldfile/WorldText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvale;
    if (size == 0) return 0;
    const std::size_t chunk = std::size_t(data[0]) * 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t at = 0;
    const auto parsed = ParseWorldText([&]() -> std::string_view {
        const std::string_view next = text.substr(std::min(at, text.size()), chunk);
        at += next.size();
        return next;
    });
    const auto* world = std::get_if<WorldGrid>(&parsed);
    if (!world) {
        const auto& error = std::get<WorldTextError>(parsed);
        const auto whole = ParseWorldText(text);
        if (error.reason.empty() || !std::holds_alternative<WorldTextError>(whole) || std::get<WorldTextError>(whole).Describe() != error.Describe())
            std::abort();
        return 0;
    }
    for (auto code : *world)
        if (code >= kCodeCount) std::abort();
    const auto again = ParseWorldText(WorldText(*world));
    if (!std::holds_alternative<WorldGrid>(again) || std::get<WorldGrid>(again) != *world) std::abort();
    return 0;
}
