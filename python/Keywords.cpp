#include "Keywords.h"

#include "core/Settings.h"
#include "session/SettingsSchema.h"

namespace quorvale {

py::object KeywordDefault(std::string_view name)
{
    // The settings of a Run, which take the engine's own defaults; a sweep's lists of them begin
    // with the same values.
    const Settings defaults;
    for (const NumberSetting* setting : { &kRuleSetting, &kPreferenceSetting, &kMobilitySetting, &kFramesSetting })
        if (name == setting->name || (name == "rules" && setting == &kRuleSetting)) return py::int_(defaults.*setting->field);
    for (const NamedSetting* setting : { &kShapeSetting, &kApplyToSetting })
        if (name == setting->name) return py::str(setting->names[std::size_t(defaults.*setting->field)]);
    if (name == "seeds") return py::int_(1);
    if (name == "keep_moves") return py::bool_(true);
    if (name == "bitmap_world" || name == "by_color" || name == "_plan" || name == "_frames_by_run") return py::bool_(false);
    return py::none();
}

} // namespace quorvale
