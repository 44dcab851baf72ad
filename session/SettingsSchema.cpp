#include "SettingsSchema.h"

#include <charconv>

namespace quorvale {

std::string OptionName(const char* name)
{
    std::string option = std::string("--") + name;
    for (char& c : option)
        if (c == '_') c = '-';
    return option;
}

std::variant<std::int64_t, std::string> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return "\"" + std::string(text) + "\" is not a whole number";
    if (ec == std::errc::result_out_of_range || value < min || value > max)
        return std::string(text) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
    return value;
}

std::variant<int, std::string> IndexOfName(const NamedSetting& setting, std::string_view name)
{
    std::string known;
    for (std::size_t k = 0; k < setting.names.size(); ++k) {
        if (name == setting.names[k]) return int(k);
        known += (k ? ", " : "") + std::string(setting.names[k]);
    }
    return std::string(setting.name) + ": \"" + std::string(name) + "\" is none of " + known;
}

std::string OutsideMessage(const NumberSetting& setting, std::int64_t value)
{
    return std::string(setting.name) + ": " + std::to_string(value) + " is outside " + std::to_string(setting.min) + ".."
        + std::to_string(setting.max);
}

} // namespace quorvale
