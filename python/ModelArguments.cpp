/*
 * Python values pass through text in both directions here: an argument becomes a string that the
 * setting's own reader parses, and a setting's string is parsed again into an int, float, tuple or
 * str. TakeModelArguments handles a whole set of keywords. It settles the model first, because the
 * model decides which of the other keywords are allowed, and checks the shape last, when the
 * settings it depends on are in place.
 */
#include "ModelArguments.h"

#include "Arguments.h"
#include "Settings.h"

namespace quorvale {
namespace {

std::string NumberText(const py::handle& value, const char* name)
{
    // In Python a bool is an int too, so without this test True could be read as the number 1.
    if (IsBool(value)) throw py::type_error(std::string(name) + ": needs a number, not " + KindOf(value));
    if (IsWhole(value)) return std::string(py::str(py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()))));
    // repr gives the shortest text that reads back as the same double: 0.3 stays 0.3, while
    // numpy's float32 0.3 is widened first and becomes 0.30000001192092896.
    if (PyFloat_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("floating")))
        return std::string(py::repr(py::float_(py::reinterpret_borrow<py::object>(value))));
    throw py::type_error(std::string(name) + ": needs a number, four numbers (cyan, magenta, yellow, silver) or a name, not " + KindOf(value));
}

} // namespace

std::string SchellingArgumentText(const py::handle& value, const char* name)
{
    // Text goes first because a str is itself a sequence and would be taken apart letter by letter
    // below.
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (py::isinstance<py::sequence>(value) || py::hasattr(value, "__len__")) {
        std::string text;
        // (0.3, 0.4, 0.5, 0.6) becomes "0.3,0.4,0.5,0.6". How many numbers there are is left to
        // the setting's reader.
        for (const py::handle item : py::iter(value)) text += (text.empty() ? "" : ",") + NumberText(item, name);
        return text;
    }
    return NumberText(value, name);
}

py::object SchellingValue(const SchellingSetting& setting, const Settings& settings)
{
    const std::string text = setting.text(settings.schelling);
    if (text.empty()) return py::none();
    const auto number = [](const std::string& part) -> py::object {
        // "4" comes back as an int; "0.5" and "1e-05" hold other characters and come back as
        // floats.
        if (part.find_first_not_of("0123456789-") == std::string::npos) return py::int_(std::stoll(part));
        return py::float_(std::stod(part));
    };
    if (text.find(',') != std::string::npos) {
        py::list values;
        // In "1,2" the parts start at 0 and 2; after the last one `from` is 4, past the size of 3,
        // and the loop ends.
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t comma = std::min(text.find(',', from), text.size());
            values.append(number(text.substr(from, comma - from)));
            from = comma + 1;
        }
        return py::tuple(values);
    }
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) != 0)) return number(text);
    return py::str(text);
}

void SetSchellingArgument(Settings& settings, const SchellingSetting& setting, const py::handle& value)
{
    if (auto problem = setting.read(SchellingArgumentText(value, setting.name), settings.schelling))
        throw BadSetting(std::string(setting.name) + ": " + *problem);
}

void TakeModelArguments(Settings& settings, const py::handle& model, const std::array<py::object, kSchellingSettings.size()>& schelling,
    const std::array<bool, kRulesOnlyNames.size()>& rulesGiven)
{
    if (!model.is_none()) settings.model = NamedArgument(model, kModelSetting);
    if (settings.model == ModelRules) {
        for (std::size_t k = 0; k < schelling.size(); ++k)
            if (!schelling[k].is_none())
                throw BadSetting(std::string(kSchellingSettings[k].name) + ": a setting of model=\"schelling\", not of the rules model");
        return;
    }
    for (std::size_t k = 0; k < rulesGiven.size(); ++k)
        if (rulesGiven[k]) throw BadSetting(std::string(kRulesOnlyNames[k]) + ": a setting of the rules model, not of model=\"schelling\"");
    if (!schelling[kShareWanted].is_none() && !schelling[kCountWanted].is_none())
        throw BadSetting(BothWantedMessage([](const char* name) { return std::string(name); }));
    for (std::size_t k = 0; k < schelling.size(); ++k)
        if (!schelling[k].is_none()) SetSchellingArgument(settings, kSchellingSettings[k], schelling[k]);
    CheckModelShape(settings);
}

void CheckModelShape(const Settings& settings, const char* shapeName)
{
    if (auto problem = SchellingShapeProblem(settings)) throw BadSetting(std::string(shapeName) + ": " + *problem);
}

} // namespace quorvale
