/*
 * Turns the text of a setting into a checked number or a name's index, and words the refusals.
 * Both parsers return a variant that holds either the value or a finished message from the
 * functions above them, to which the caller adds its own name for the setting.
 */
#include "SettingsSchema.h"

#include <charconv>

#include "files/FileReader.h"

namespace quorvale {

std::string OptionName(const char* name)
{
    std::string option = std::string("--") + name;
    for (char& c : option)
        if (c == '_') c = '-';
    return option;
}

std::string Quoted(std::string_view text) { return "\"" + CutShort(text, 60) + "\""; }

std::string OutsideMessage(std::string_view shown, std::int64_t min, std::int64_t max)
{
    return std::string(shown) + " is outside " + std::to_string(min) + ".." + std::to_string(max);
}

std::string NotWholeMessage(std::string_view shown) { return std::string(shown) + " is not a whole number"; }

std::string NoneOfMessage(const NamedSetting& setting, std::string_view shown)
{
    std::string known;
    for (std::size_t k = 0; k < setting.names.size(); ++k) known += (k ? ", " : "") + std::string(setting.names[k]);
    return std::string(shown) + " is none of " + known;
}

std::string TooManyMessage(int sum) { return "TOO MANY: the shares add up to " + std::to_string(sum) + ", more than 100"; }

std::variant<std::int64_t, std::string> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" is caught by the end not
    // being reached. Digits too many for an int64 still form a whole number and pass on to the
    // range check.
    if (text.empty() || end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return NotWholeMessage(Quoted(text));
    // On overflow from_chars leaves value at 0, which may lie within min..max, so ec has to be
    // tested too.
    if (ec == std::errc::result_out_of_range || value < min || value > max) return OutsideMessage(CutShort(text, 60), min, max);
    return value;
}

std::variant<int, std::string> IndexOfName(const NamedSetting& setting, std::string_view name)
{
    for (std::size_t k = 0; k < setting.names.size(); ++k)
        if (name == setting.names[k]) return int(k);
    return NoneOfMessage(setting, Quoted(name));
}

} // namespace quorvale
