#pragma once
// What a Python Run keeps of its frames, column by column, in the memory numpy's arrays then take
// over without a copy: every frame's number and moves (or only the measured frames' and the
// last's), and the measured frames' measures and reporters' values. Room for the next frames is
// made before they run (MakeRoom), so that memory running out ends the Run between frames with
// every frame it made kept; a column that cannot grow keeps what it holds.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/FrameKeeper.h"
#include "session/OutOfMemory.h"

namespace quorvale {

namespace py = pybind11;

// Eight bytes a value, grown by realloc (in place where the allocator can), freed by whoever
// holds it last: this column, or the numpy array it was handed to.
class GrowingColumn {
public:
    GrowingColumn() = default;
    GrowingColumn(GrowingColumn&& other) noexcept;
    GrowingColumn& operator=(GrowingColumn&&) = delete;
    GrowingColumn(const GrowingColumn&) = delete;
    ~GrowingColumn();

    // Room for `count` more values; throws OutOfMemoryFor when there is none, keeping the values.
    void MakeRoom(std::size_t count, const char* what);
    // Within the room made.
    void Push(std::uint64_t bits) { data_[size_++] = bits; }
    std::size_t Size() const { return size_; }
    // The values as a numpy array of `dtype` ("int64" or "float64") and `shape` (one dimension
    // when none is given), which takes the memory.
    py::array Release(const char* dtype, std::vector<py::ssize_t> shape = {});

private:
    std::uint64_t* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

class KeptColumns {
public:
    // `measureColumns`: the measures' names, then the reporters'; `integral[k]` whether column
    // k holds whole numbers.
    KeptColumns(std::vector<std::string> measureColumns, std::vector<bool> integral);

    // Room for the frames the next frame of the Run may hand on (itself and the one before it).
    void MakeRoom();
    // A frame FrameKeeper hands on, within the room made: its moves too with `withMoves`, or
    // when it was measured.
    void Keep(const KeptFrame& frame, bool withMoves);

    std::size_t FramesKept() const { return frame_.Size(); }
    std::size_t FramesMeasured() const { return measuredFrame_.Size(); }

    // quorvale.RunResult(frame, moves, measures, end, start): the arrays take the columns' memory.
    py::object Result(bool measuring, const char* end);

private:
    std::vector<std::string> names_;
    std::vector<bool> integral_;
    GrowingColumn frame_, moves_; // moves: five a frame
    GrowingColumn measuredFrame_;
    std::vector<GrowingColumn> measures_;
    std::optional<std::int64_t> start_;
};

} // namespace quorvale
