/*
 * Checks how setting values are read from text and whether the setting tables agree with the
 * defaults in Settings. Both readers return a variant, holding either the value or the message
 * that refuses it, and the tests compare messages word for word.
 */
#include <gtest/gtest.h>

#include "session/SettingsSchema.h"

namespace quorvale {
namespace {

TEST(SettingsSchema, WholeNumbersAreReadAsTheCommandLineReadsThem)
{
    struct Case {
        const char* text;
        std::int64_t min, max;
        // Comparing variants compares the alternative held as well, so a refusal cannot pass for a
        // number. Both bounds are inclusive, and digits too long for 64 bits count as out of
        // range, not as malformed.
        std::variant<std::int64_t, std::string> expected;
    } cases[] = {
        { "0", 0, 16, std::int64_t(0) },
        { "16", 0, 16, std::int64_t(16) },
        { "17", 0, 16, std::string("17 is outside 0..16") },
        { "-1", 0, 16, std::string("-1 is outside 0..16") },
        { "9223372036854775807", 0, kMostInt64, kMostInt64 },
        { "9223372036854775808", 0, kMostInt64, std::string("9223372036854775808 is outside 0..9223372036854775807") },
        { "99999999999999999999999", 1, 2, std::string("99999999999999999999999 is outside 1..2") },
        { "", 0, 16, std::string("\"\" is not a whole number") },
        { "3x", 0, 16, std::string("\"3x\" is not a whole number") },
        { " 3", 0, 16, std::string("\" 3\" is not a whole number") },
        { "+3", 0, 16, std::string("\"+3\" is not a whole number") },
        { "3.0", 0, 16, std::string("\"3.0\" is not a whole number") },
    };
    for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
}

TEST(SettingsSchema, NamesAreIndexedOrRefusedNamingTheKnownOnes)
{
    EXPECT_EQ(IndexOfName(kShapeSetting, "tong"), (std::variant<int, std::string>(1)));
    EXPECT_EQ(IndexOfName(kApplyToSetting, "home"), (std::variant<int, std::string>(1)));
    // Case matters: "moore" is in the list, yet "Moore" is refused.
    EXPECT_EQ(IndexOfName(kShapeSetting, "Moore"), (std::variant<int, std::string>(std::string("\"Moore\" is none of moore, tong, vonneumann"))));
    EXPECT_EQ(OptionName(kApplyToSetting.name), "--apply-to");
}

TEST(SettingsSchema, EachSettingsDefaultLiesInItsRangeAndEachListHasAnItemPerValue)
{
    const Settings defaults;
    for (const NumberSetting* s : { &kRuleSetting, &kPreferenceSetting, &kMobilitySetting, &kFramesSetting }) {
        // Must stop the test here, as the next lines read through this member pointer.
        ASSERT_NE(s->field, nullptr) << s->name;
        EXPECT_GE(defaults.*(s->field), s->min) << s->name;
        EXPECT_LE(defaults.*(s->field), s->max) << s->name;
        if (!s->items.empty()) {
            // Both ends count: a range of 0..16 needs 17 items.
            EXPECT_EQ(std::int64_t(s->items.size()), s->max - s->min + 1) << s->name;
        }
    }
    EXPECT_EQ(std::int64_t(kPresetSetting.items.size()), kPresetSetting.max + 1);
    // The cast turns a negative value into a huge one, so this single comparison checks both ends.
    for (const NamedSetting* s : { &kShapeSetting, &kApplyToSetting }) EXPECT_LT(std::size_t(defaults.*(s->field)), s->names.size()) << s->name;
}

} // namespace
} // namespace quorvale
