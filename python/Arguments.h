#pragma once
// Taking Python's arguments as the settings they stand for: whole numbers from ints or anything
// that stands for one (numpy's integers), paths from str or os.PathLike. A value of the wrong
// kind is a TypeError, one out of range a BadSetting; both name the argument.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Settings.h"
#include "core/Grid.h"
#include "session/SettingsSchema.h"

namespace quorvale {

namespace py = pybind11;

inline std::string KindOf(const py::handle& value) { return std::string(py::str(py::type::handle_of(value).attr("__name__"))); }

// A value's repr for a message, cut short when it is long.
inline std::string ShortRepr(const py::handle& value) { return CutShort(std::string(py::repr(value)), 60); }

// Whether `value` is True or False: Python's, or numpy's.
inline bool IsBool(const py::handle& value) { return PyBool_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("bool_")); }

// Whether `value` stands for one whole number: an int, or an object with __index__ and no
// length, as numpy's integer scalars (numpy's arrays have __index__ too, and a length). True and
// False are not numbers here: measure_every=True is a mistake, not a 1.
inline bool IsWhole(const py::handle& value) { return PyIndex_Check(value.ptr()) != 0 && !py::hasattr(value, "__len__") && !IsBool(value); }

inline std::int64_t WholeArgument(const py::handle& value, std::int64_t min, std::int64_t max, const char* name)
{
    if (!IsWhole(value)) throw py::type_error(std::string(name) + ": needs a whole number, not " + KindOf(value));
    const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!number) throw py::error_already_set();
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0 || v < min || v > max)
        throw BadSetting(std::string(name) + ": " + OutsideMessage(CutShort(std::string(py::str(py::handle(number))), 60), min, max));
    return v;
}

inline int IntArgument(const py::handle& value, std::int64_t min, std::int64_t max, const char* name)
{
    return int(WholeArgument(value, min, max, name));
}

// A setting of the schema by its own name and range.
inline int SettingArgument(const py::handle& value, const NumberSetting& setting)
{
    return IntArgument(value, setting.min, setting.max, setting.name);
}
inline std::int64_t WholeSettingArgument(const py::handle& value, const NumberSetting& setting)
{
    return WholeArgument(value, setting.min, setting.max, setting.name);
}

inline bool BoolArgument(const py::handle& value, const char* name)
{
    if (!IsBool(value) && !IsWhole(value)) throw py::type_error(std::string(name) + ": needs True or False, not " + KindOf(value));
    return PyObject_IsTrue(value.ptr()) == 1;
}

inline std::string TextArgument(const py::handle& value, const char* name)
{
    if (!py::isinstance<py::str>(value)) throw py::type_error(std::string(name) + ": needs a str, not " + KindOf(value));
    return value.cast<std::string>();
}

// The index of one of the setting's names.
inline int NamedArgument(const py::handle& value, const NamedSetting& setting)
{
    auto index = IndexOfName(setting, TextArgument(value, setting.name));
    if (auto* problem = std::get_if<std::string>(&index)) throw BadSetting(std::string(setting.name) + ": " + *problem);
    return std::get<int>(index);
}

// A path: a str or an os.PathLike; an empty one names nothing.
inline std::string PathArgument(const py::handle& value, const char* name)
{
    const PyObject* path = PyOS_FSPath(value.ptr());
    if (path == nullptr) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + ": needs a path (str or os.PathLike), not " + KindOf(value));
    }
    const py::object fspath = py::reinterpret_steal<py::object>(const_cast<PyObject*>(path));
    std::string text;
    if (py::isinstance<py::bytes>(fspath)) text = fspath.cast<std::string>();
    else text = py::module_::import("os").attr("fsencode")(fspath).cast<std::string>();
    if (text.empty()) throw BadSetting(std::string(name) + ": an empty path names nothing");
    return text;
}

inline std::optional<std::string> OptionalPath(const py::handle& value, const char* name)
{
    if (value.is_none()) return std::nullopt;
    return PathArgument(value, name);
}

// The cells of a square array of codes 0..5 [row, column], of any integer type: of `side` when
// one is given, else of any side a World may have.
inline WorldGrid GridFromArray(const py::object& value, const char* name, std::optional<int> side = std::nullopt)
{
    const std::string square = side ? std::to_string(*side) + " x " + std::to_string(*side) : std::string("N x N (N 16..16384)");
    const std::string what = std::string(name) + ": needs a " + square + " array of cell codes 0..5";
    if (py::isinstance<py::str>(value) || (!py::isinstance<py::array>(value) && !py::isinstance<py::sequence>(value)))
        throw py::type_error(what + ", not " + KindOf(value));
    const py::array cells = py::array::ensure(value);
    if (!cells) throw py::type_error(what + ", not " + KindOf(value));
    if (cells.ndim() != 2 || cells.shape(0) != cells.shape(1) || !IsWorldSide(cells.shape(0)) || (side && cells.shape(0) != *side)) {
        std::string shape;
        for (py::ssize_t k = 0; k < cells.ndim(); ++k) shape += (k ? " x " : "") + std::to_string(cells.shape(k));
        throw BadSetting(what + ", not " + (cells.ndim() == 0 ? std::string("a scalar") : shape));
    }
    const int n = int(cells.shape(0));
    const char kind = cells.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'b')
        throw BadSetting(std::string(name) + ": cell codes are whole numbers 0..5, not " + std::string(py::str(cells.dtype())));
    const auto codes = py::array_t<std::int64_t, py::array::forcecast>::ensure(cells);
    const auto at = codes.unchecked<2>();
    WorldGrid grid(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::int64_t code = at(y, x);
            if (code < 0 || code >= kCodeCount)
                throw BadSetting(std::string(name) + ": " + std::to_string(code) + " at row " + std::to_string(y) + ", column " + std::to_string(x)
                    + " is no cell code 0..5");
            grid[grid.Index(x, y)] = std::uint8_t(code);
        }
    return grid;
}

inline std::array<int, 4> PercentArgument(const py::object& value)
{
    if (py::isinstance<py::str>(value) || !py::isinstance<py::sequence>(value))
        throw py::type_error("percent: needs four whole numbers (cyan, magenta, yellow, silver), not " + KindOf(value));
    if (py::len(value) != 4) throw BadSetting("percent: needs four shares (cyan, magenta, yellow, silver), not " + std::to_string(py::len(value)));
    std::array<int, 4> shares {};
    for (std::size_t k = 0; k < 4; ++k) shares[k] = SettingArgument(value[py::int_(k)], kPercentSetting);
    return shares;
}

} // namespace quorvale
