/*
 * Collects a Run's frames as raw eight-byte values and hands them to Python as numpy arrays. Room
 * must be made before a frame is kept, since a push checks no capacity, and Result comes last,
 * because releasing a column empties it. Whole numbers and doubles share one column type: the
 * flags in integral_ decide both how a measure's bits go in and which dtype reads them back.
 */
#include "KeptColumns.h"

#include <pybind11/numpy.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>

namespace quorvale {

// The source is left with a null pointer, so its destructor frees nothing and the block keeps one
// owner.
GrowingColumn::GrowingColumn(GrowingColumn&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
{
}

GrowingColumn::~GrowingColumn() { std::free(data_); }

void GrowingColumn::MakeRoom(std::size_t count, const char* what)
{
    if (capacity_ - size_ >= count) return;
    // Half as much again: a long Run's columns grow in few steps, and the step that finds no
    // memory asks for little more than the column holds.
    const std::size_t wanted = std::max({ size_ + count, capacity_ + capacity_ / 2, std::size_t(1024) });
    // A byte count that would overflow counts as a failed realloc. A failed realloc leaves the old
    // block alone, and the members change only after the check, so the values survive the throw. A
    // full column of 1024 asked for 2 more grows to 1536.
    void* grown
        = wanted > std::numeric_limits<std::size_t>::max() / sizeof(std::uint64_t) ? nullptr : std::realloc(data_, wanted * sizeof(std::uint64_t));
    if (!grown) throw OutOfMemoryFor(what);
    data_ = static_cast<std::uint64_t*>(grown);
    capacity_ = wanted;
}

py::array GrowingColumn::Release(const char* dtype, std::vector<py::ssize_t> shape)
{
    if (shape.empty()) shape = { py::ssize_t(size_) };
    py::array array;
    if (size_ == 0) {
        array = py::array(py::dtype(dtype), shape);
    } else {
        // The capsule frees the memory once numpy no longer needs it; until it exists, this
        // column does.
        py::capsule owner(data_, [](void* data) { std::free(data); });
        // The capsule owns the block from here; a pointer left in place would be freed twice.
        data_ = nullptr;
        size_ = capacity_ = 0;
        array = py::array(py::dtype(dtype), shape, {}, owner.get_pointer<std::uint64_t>(), owner);
    }
    return array;
}

KeptColumns::KeptColumns(std::vector<std::string> measureColumns, std::vector<bool> integral)
    : names_(std::move(measureColumns))
    , integral_(std::move(integral))
    , measures_(names_.size())
{
}

void KeptColumns::MakeRoom()
{
    constexpr const char* kWhat = "keeping the Run's frames";
    frame_.MakeRoom(2, kWhat);
    moves_.MakeRoom(2 * 5, kWhat);
    measuredFrame_.MakeRoom(2, kWhat);
    for (GrowingColumn& column : measures_) column.MakeRoom(2, kWhat);
}

void KeptColumns::Keep(const KeptFrame& f, bool withMoves)
{
    // A start frame adds no row of moves, but its measures are still kept below when it was
    // measured.
    if (f.start) start_ = f.frame;
    if (!f.start && (withMoves || f.measured)) {
        frame_.Push(std::uint64_t(f.frame));
        for (const std::int64_t m : f.moves) moves_.Push(std::uint64_t(m));
    }
    if (!f.measured || measures_.empty()) return;
    measuredFrame_.Push(std::uint64_t(f.frame));
    std::size_t c = 0;
    ForEachMeasure(f.measures, [&](const char*, auto value) {
        if (c >= measures_.size()) return;
        measures_[c].Push(integral_[c] ? std::uint64_t(std::int64_t(value)) : std::bit_cast<std::uint64_t>(double(value)));
        ++c;
    });
    // A reporter that failed at this frame left the ones after it without a number.
    for (std::size_t j = 0; c < measures_.size(); ++j, ++c)
        measures_[c].Push(std::bit_cast<std::uint64_t>(j < f.reported.size() ? f.reported[j] : std::numeric_limits<double>::quiet_NaN()));
}

py::object KeptColumns::Result(bool measuring, const char* end)
{
    // Read before the releases, which set a filled column's size back to 0. With no frame kept,
    // moves becomes a 0 x 5 array.
    const auto kept = py::ssize_t(frame_.Size());
    py::array frame = frame_.Release("int64");
    py::array moves = moves_.Release("int64", { kept, 5 });
    py::object measures = py::none();
    if (measuring) {
        py::dict d;
        d["frame"] = measuredFrame_.Release("int64");
        for (std::size_t c = 0; c < names_.size(); ++c) d[py::str(names_[c])] = measures_[c].Release(integral_[c] ? "int64" : "float64");
        measures = std::move(d);
    }
    const py::object start = start_ ? py::object(py::int_(*start_)) : py::object(py::none());
    return py::module_::import("quorvale._results").attr("RunResult")(frame, moves, measures, end, start);
}

} // namespace quorvale
