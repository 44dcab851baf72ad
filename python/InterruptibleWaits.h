#pragma once
// Ctrl-C (or any signal whose Python handler raises) ends what a call waits for on another
// program: a FIFO nobody opens, a reader that takes nothing, an input that never comes. For as
// long as it lives, the waits and reads of the calling thread look at the interpreter's signals
// every fifth of a second; the exception a handler raised is kept, and the call raises it
// (RaiseIfInterrupted) in place of the failure the ended wait left.

#include <pybind11/pybind11.h>

#include <optional>

#include "files/FileReader.h"

namespace quorvale {

namespace py = pybind11;

class InterruptibleWaits {
public:
    InterruptibleWaits()
        : waits_([this] { return Interrupted(); })
    {
    }

    // Raises the kept exception, if a signal's handler raised one.
    void RaiseIfInterrupted()
    {
        if (!caught_) return;
        py::error_already_set caught = std::move(*caught_);
        caught_.reset();
        throw caught;
    }
    bool Caught() const { return caught_.has_value(); }

private:
    bool Interrupted()
    {
        if (caught_) return true;
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() == 0) return false;
        caught_.emplace();
        return true;
    }

    std::optional<py::error_already_set> caught_;
    WaitsEndWhen waits_;
};

} // namespace quorvale
