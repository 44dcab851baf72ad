#pragma once
// The teaching model's settings from Python's arguments, and back: each argument taken as the
// text the command line would give (a number, four numbers a color, or a name) and read by the
// one table of those settings, so that every door reads them alike.

#include <pybind11/pybind11.h>

#include <array>
#include <string>

#include "core/Settings.h"
#include "session/SchellingSchema.h"

namespace quorvale {

namespace py = pybind11;

// The argument as the text the setting's reader takes; a TypeError naming it for what is no
// number, sequence of four numbers or text.
std::string SchellingArgumentText(const py::handle& value, const char* name);

// The setting's value in force as Python gives it back: an int or a float, a tuple of four (one
// a color) where the colors differ, a str for a name, None when it is not in force.
py::object SchellingValue(const SchellingSetting& setting, const Settings& settings);

// Reads `value` into the settings as the named setting of the teaching model; BadSetting naming
// it for what the setting refuses.
void SetSchellingArgument(Settings& settings, const SchellingSetting& setting, const py::handle& value);

// The model and its settings from Simulation()'s keywords: `schelling` in the table's order, None
// where not given. The designed model's own settings differ from their defaults (`rulesGiven`)
// only under it; the teaching model's are given only under it: any other is refused by name.
void TakeModelArguments(Settings& settings, const py::handle& model, const std::array<py::object, kSchellingSettings.size()>& schelling,
    const std::array<bool, kRulesOnlyNames.size()>& rulesGiven);

// Why the settings make no Run of their model (the teaching model has no Tong), raised.
void CheckModelShape(const Settings& settings, const char* shapeName = "shape");

} // namespace quorvale
