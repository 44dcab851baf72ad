// The Python module _quorvale: a Simulation object over the core, and sweeps. Settings go
// through the same handlers as the window's controls and quorvale-cli's options; nothing here
// decides anything about the model.

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/FormHandlers.h"
#include "core/RunLoop.h"
#include "core/Simulation.h"
#include "experiments/Measures.h"
#include "experiments/RunSettings.h"
#include "planes/BitmapPlanes.h"
#include "planes/ColorPlanes.h"
#include "population/Fill.h"
#include "population/NibPainting.h"
#include "recording/RunRecorder.h"
#include "recording/RunStart.h"
#include "worldfile/WorldFile.h"
#include "Settings.h"

namespace py = pybind11;
using namespace quorvale;

namespace {

py::dict MeasuresDict(const SegregationMeasures& m)
{
    py::dict d;
    d["similar"] = m.similar;
    d["interface"] = m.interface;
    d["clusters"] = m.clusters;
    d["largest"] = m.largest;
    return d;
}

void Check(const FileError& error)
{
    if (error) throw FileFailure(*error);
}

class PySimulation {
public:
    PySimulation(std::optional<std::int64_t> seed, std::int64_t preset, std::optional<std::array<int, 4>> percent,
        std::int64_t rule, std::int64_t preference, std::int64_t mobility, const std::string& shape, const std::string& applyTo, std::int64_t frames,
        std::optional<std::string> open, std::optional<std::string> bitmap, bool bitmapWorld)
        : sim_(std::make_unique<Simulation>())
        , scratch_(std::make_unique<MeasureScratch>())
    {
        RunStart start;
        start.run = CheckedSettings(rule, preference, mobility, shape, applyTo, frames);
        start.seed = seed_ = seed ? CheckedSeed(*seed) : ClockSeconds();
        start.preset = CheckedPreset(preset);
        if (percent) start.percent = CheckedPercent(*percent);
        start.openPath = open.value_or("");
        start.bitmapPath = bitmap.value_or("");
        start.bitmapWorld = bitmapWorld;
        if (auto failure = StartSimulation(*sim_, bitmap_, start)) {
            if (failure->kind == StartFailure::TooMany) throw BadSetting("percent: " + failure->message);
            throw FileFailure(failure->message);
        }
    }

    // Frames until the frame limit, a frame without a move, or a stop; one row of moves a frame.
    py::array_t<std::int64_t> Run(py::object self, std::optional<std::int64_t> frames, const py::object& callback,
        const RecordingOptions& recording = {})
    {
        CheckIdle();
        const int limit = frames ? CheckedFrames(*frames, "frames") : frameLimit_;
        Check(RunRecorder::CanRecord(recording));
        std::unique_ptr<RunRecorder> recorder;
        if (recording.Any()) {
            auto started = RunRecorder::Start(recording, *sim_);
            if (auto* error = std::get_if<std::string>(&started)) throw FileFailure(*error);
            recorder = std::move(std::get<std::unique_ptr<RunRecorder>>(started));
        }
        std::vector<std::array<std::int64_t, 5>> rows;
        std::optional<py::error_already_set> failure;
        Simulation& sim = *sim_;
        sim.FrameLimit = limit;
        sim.Form.CheckBoxRenderEveryMove = false;
        sim.FrameShown = [&] {
            rows.push_back({ sim.MovesByType[0], sim.MovesByType[1], sim.MovesByType[2], sim.MovesByType[3], sim.MovesAll });
            if (recorder) recorder->FrameShown(sim);
            if (callback.is_none() || failure) return;
            py::gil_scoped_acquire gil;
            try {
                callback(self, py::make_tuple(rows.back()[0], rows.back()[1], rows.back()[2], rows.back()[3], rows.back()[4]));
            } catch (py::error_already_set& e) {
                failure = std::move(e);
                sim.StopRequested = true;
            }
        };
        // Ctrl-C stops the Run at the next frame start; the interpreter then hears of it.
        sim.ProcessMessages = [&] {
            if (failure) return;
            py::gil_scoped_acquire gil;
            if (stopAsked_) ButtonStopClick(sim);
            if (PyErr_CheckSignals() != 0) {
                failure = py::error_already_set();
                sim.StopRequested = true;
            }
        };
        running_ = std::this_thread::get_id();
        stopAsked_ = false;
        {
            py::gil_scoped_release release;
            end_ = RunFrames(sim);
        }
        running_.reset();
        sim.FrameShown = nullptr;
        sim.ProcessMessages = nullptr;
        // The pictures are closed whole, with the frames made so far, however the Run ended.
        FileError recorded;
        if (recorder) {
            py::gil_scoped_release release;
            recorded = recorder->Finish(sim);
        }
        if (failure) throw std::move(*failure);
        Check(recorded);
        py::array_t<std::int64_t> moves({ py::ssize_t(rows.size()), py::ssize_t(5) });
        auto out = moves.mutable_unchecked<2>();
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (py::ssize_t c = 0; c < 5; ++c) out(py::ssize_t(r), c) = rows[r][std::size_t(c)];
        return moves;
    }

    py::array_t<std::uint8_t> World(py::object self) const
    {
        // The cells as stored, column by column with margins: rows are 1 byte apart, columns
        // kAroundStride. Read-only, since every change must go through the World's door.
        const auto* first = reinterpret_cast<const std::uint8_t*>(sim_->World.AroundData() + kAroundMargin * kAroundStride + kAroundMargin);
        py::array_t<std::uint8_t> view({ kWorldSide, kWorldSide }, { py::ssize_t(1), py::ssize_t(kAroundStride) }, first, self);
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

    void SetWorld(const py::array& cells)
    {
        CheckIdleOrCallback();
        if (cells.ndim() != 2 || cells.shape(0) != kWorldSide || cells.shape(1) != kWorldSide)
            throw BadSetting("world: needs a 200 x 200 array of cell codes 0..5");
        const char kind = cells.dtype().kind();
        if (kind != 'i' && kind != 'u' && kind != 'b') throw BadSetting("world: cell codes are whole numbers 0..5, not " + std::string(py::str(cells.dtype())));
        const auto codes = py::array_t<std::int64_t, py::array::forcecast>::ensure(cells);
        const auto at = codes.unchecked<2>();
        WorldGrid grid {};
        for (int y = 0; y < kWorldSide; ++y)
            for (int x = 0; x < kWorldSide; ++x) {
                const std::int64_t code = at(y, x);
                if (code < 0 || code >= kCodeCount)
                    throw BadSetting("world: " + std::to_string(code) + " at row " + std::to_string(y) + ", column " + std::to_string(x) + " is no cell code 0..5");
                grid[std::size_t(CellIndex(x, y))] = std::uint8_t(code);
            }
        sim_->World.Assign(grid);
        CountPopulation(*sim_);
    }

    void Paint(std::int64_t x, std::int64_t y, std::int64_t code, std::int64_t size)
    {
        CheckIdleOrCallback();
        CheckRange(x, 0, kWorldSide - 1, "x");
        CheckRange(y, 0, kWorldSide - 1, "y");
        CheckRange(code, 0, kCodeCount - 1, "code");
        CheckRange(size, 1, 10, "size");
        sim_->NibCode = int(code);
        sim_->NibSize = int(size);
        StampNib(*sim_, int(x), int(y), true);
        CountPopulation(*sim_);
    }

    py::dict Measures() const
    {
        CheckIdleOrCallback();
        return MeasuresDict(MeasureWorld(sim_->World.Grid(), *scratch_));
    }

    py::array_t<std::uint8_t> Picture()
    {
        CheckIdleOrCallback();
        RenderWorld(*sim_);
        const PixelBuffer& pixels = sim_->Form.PaintBox;
        py::array_t<std::uint8_t> picture({ pixels.Height(), pixels.Width(), 3 });
        auto out = picture.mutable_unchecked<3>();
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x) {
                const Rgb p = pixels.Pixel(x, y);
                out(y, x, 0) = std::uint8_t(p >> 16);
                out(y, x, 1) = std::uint8_t(p >> 8);
                out(y, x, 2) = std::uint8_t(p);
            }
        return picture;
    }

    void Save(const std::string& path) const
    {
        CheckIdleOrCallback();
        Check(SaveWorld(*sim_, path));
    }
    void Open(const std::string& path)
    {
        CheckIdleOrCallback();
        Check(OpenWorld(*sim_, path));
    }
    void ImportBitmapFile(const std::string& path)
    {
        CheckIdleOrCallback();
        Check(ImportBitmap(*sim_, bitmap_, path));
    }
    void BitmapToWorld()
    {
        CheckIdleOrCallback();
        PlanesToWorld(*sim_);
    }
    // From the Run's own callback, Stop is pressed at once; from another thread it is pressed at
    // the Run's next yield, where the interpreter is held.
    void Stop()
    {
        if (running_ && *running_ != std::this_thread::get_id()) stopAsked_ = true;
        else ButtonStopClick(*sim_);
    }

    int Rule() const { return sim_->Form.ComboBoxRulesIndex; }
    void SetRule(std::int64_t rule)
    {
        CheckIdleOrCallback();
        sim_->Form.ComboBoxRulesIndex = CheckRange(rule, 0, 19, "rule");
    }
    int Preference() const { return sim_->Form.TrackBarPreference.Position; }
    void SetPreference(std::int64_t p)
    {
        CheckIdleOrCallback();
        MoveSlider(*sim_, sim_->Form.TrackBarPreference, CheckRange(p, 0, 16, "preference"));
    }
    int Mobility() const { return sim_->Form.RadioGroup1Index; }
    void SetMobility(std::int64_t m)
    {
        CheckIdleOrCallback();
        sim_->Form.RadioGroup1Index = CheckRange(m, 0, 9, "mobility");
    }
    std::string Shape() const { return kShapeNames[sim_->Form.EditNeighborhood]; }
    void SetShape(const std::string& name)
    {
        CheckIdleOrCallback();
        RunSettings s = CurrentSettings();
        s.shape = CheckedName(name, kShapeNames, "shape");
        ApplyRunSettings(*sim_, s);
    }
    std::string ApplyTo() const { return kApplyToNames[sim_->Form.RadioGroupApplyToIndex]; }
    void SetApplyTo(const std::string& name)
    {
        CheckIdleOrCallback();
        sim_->Form.RadioGroupApplyToIndex = CheckedName(name, kApplyToNames, "apply_to");
    }
    int Frames() const { return frameLimit_; }
    void SetFrames(std::int64_t frames) { frameLimit_ = CheckedFrames(frames, "frames"); }

    std::int64_t Seed() const { return seed_; }
    int Population() const { return sim_->Population; }
    int FrameNumber() const { return sim_->FrameNumber; }
    py::object End() const { return end_ ? py::object(py::str(RunEndName(*end_))) : py::object(py::none()); }

private:
    static std::int64_t ClockSeconds()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    }

    RunSettings CurrentSettings() const
    {
        const FormModel& f = sim_->Form;
        return { f.ComboBoxRulesIndex, f.TrackBarPreference.Position, f.RadioGroup1Index, f.EditNeighborhood,
            f.RadioGroupApplyToIndex, sim_->FrameLimit };
    }

    RunSettings CheckedSettings(std::int64_t rule, std::int64_t preference, std::int64_t mobility, const std::string& shape,
        const std::string& applyTo, std::int64_t frames)
    {
        frameLimit_ = CheckedFrames(frames, "frames");
        return { CheckRange(rule, 0, 19, "rule"), CheckRange(preference, 0, 16, "preference"), CheckRange(mobility, 0, 9, "mobility"),
            CheckedName(shape, kShapeNames, "shape"), CheckedName(applyTo, kApplyToNames, "apply_to"), frameLimit_ };
    }

    // A Run releases the interpreter while its frames run: only its own callback may touch the
    // simulation meanwhile (as the window's controls do at a yield), and it may not start
    // another Run.
    void CheckIdle() const
    {
        if (running_) throw std::runtime_error("the simulation is running: a Run cannot start within another");
    }
    void CheckIdleOrCallback() const
    {
        if (running_ && *running_ != std::this_thread::get_id())
            throw std::runtime_error("the simulation is running in another thread");
    }

    std::unique_ptr<Simulation> sim_;
    std::unique_ptr<MeasureScratch> scratch_;
    LoadedBitmap bitmap_;
    std::int64_t seed_ = 0;
    int frameLimit_ = 5000;
    std::optional<RunEnd> end_;
    std::optional<std::thread::id> running_;
    bool stopAsked_ = false; // by another thread, read and written with the interpreter held
};

} // namespace

void BindSweep(py::module_& m);

PYBIND11_MODULE(_quorvale, m)
{
    m.doc() = "Quorvale's segregation model: the simulation core, its measures and sweeps.";
    py::register_exception<FileFailure>(m, "FileFailure", PyExc_OSError);
    py::register_exception<BadSetting>(m, "BadSetting", PyExc_ValueError);

    py::class_<PySimulation>(m, "Simulation", R"(A 200 x 200 torus of cyan, magenta, yellow and silver agents, empty cells and barriers.

The keywords are quorvale-cli's options: the World is filled from `preset` (0..3) or from
`percent=(cyan, magenta, yellow, silver)`, or opened from the world file `open`; `bitmap` imports
a BMP as the color planes, `bitmap_world` turns them into the World. `seed` (default: the
clock in whole seconds) makes runs repeatable: the same seed and settings give the same World,
byte for byte, as quorvale-cli. `frames` is the frame limit of run() when it is given none.)")
        .def(py::init<std::optional<std::int64_t>, std::int64_t, std::optional<std::array<int, 4>>, std::int64_t, std::int64_t,
                 std::int64_t, std::string, std::string, std::int64_t, std::optional<std::string>, std::optional<std::string>, bool>(),
            py::kw_only(), py::arg("seed") = py::none(), py::arg("preset") = 0, py::arg("percent") = py::none(),
            py::arg("rule") = 0, py::arg("preference") = 3, py::arg("mobility") = 0, py::arg("shape") = "moore",
            py::arg("apply_to") = "destination", py::arg("frames") = 5000, py::arg("open") = py::none(),
            py::arg("bitmap") = py::none(), py::arg("bitmap_world") = false)
        .def("run", [](py::object self, std::optional<std::int64_t> frames, py::object callback, std::optional<std::string> gif,
                        std::int64_t gifEvery, std::int64_t gifScale, std::optional<std::string> pngFolder, std::int64_t pngEvery) {
                RecordingOptions recording;
                recording.gifPath = gif.value_or("");
                recording.gifEvery = CheckRange(gifEvery, 1, INT_MAX, "gif_every");
                recording.gifScale = CheckRange(gifScale, 1, 2, "gif_scale");
                recording.pngFolder = pngFolder.value_or("");
                recording.pngEvery = CheckRange(pngEvery, 1, INT_MAX, "png_every");
                if (gif && gif->empty()) throw BadSetting("gif: an empty path names nothing");
                if (pngFolder && pngFolder->empty()) throw BadSetting("png_dir: an empty path names nothing");
                return self.cast<PySimulation&>().Run(self, frames, callback, recording);
            },
            py::arg("frames") = py::none(), py::arg("callback") = py::none(), py::kw_only(), py::arg("gif") = py::none(),
            py::arg("gif_every") = 1, py::arg("gif_scale") = 2, py::arg("png_dir") = py::none(), py::arg("png_every") = 1,
            R"(Runs frames until the frame limit (`frames`, default the `frames` setting), a frame
without a move, or stop(). Returns an int64 array, one row a frame: the moves of cyan,
magenta, yellow, silver agents and of all. `callback(sim, moves)` is called after every frame,
with the frame's moves as a tuple; it may change settings, paint or call stop(). Ctrl-C stops
the Run at the next frame and raises KeyboardInterrupt; the World stays as the last frame left it.

Recording, as quorvale-cli's options do: `gif` writes an animated GIF of the world view (the
World at the start, every `gif_every`-th frame, the last frame; `gif_scale` 1 or 2 pixels a
cell); `png_dir` gets frame-000000.png, ... every `png_every` frames (made when missing). The
pictures are closed whole, with the frames made so far, however the Run ends.)")
        .def("step", [](py::object self) {
                py::array_t<std::int64_t> rows = self.cast<PySimulation&>().Run(self, 1, py::none());
                return rows.attr("__getitem__")(0);
            },
            "Runs one frame; returns its moves (cyan, magenta, yellow, silver, all).")
        .def("stop", &PySimulation::Stop, "Stops a Run at its next frame start, as the Stop button does.")
        .def("measures", &PySimulation::Measures,
            "The segregation measures of the World: similar, interface, clusters, largest.")
        .def("picture", &PySimulation::Picture, "The world view: a (400, 400, 3) uint8 RGB array, 2 x 2 pixels a cell.")
        .def("paint", &PySimulation::Paint, py::arg("x"), py::arg("y"), py::arg("code"), py::arg("size") = 1,
            "Paints as the mouse nib does: cell (x, y) (x the column, y the row) and the square of a\n"
            "nib of `size` (1..10) around it with cell code `code` (0 empty, 1 cyan, 2 magenta,\n"
            "3 yellow, 4 silver, 5 barrier).")
        .def("save", &PySimulation::Save, py::arg("path"), "Saves the World as a world file, as \"Save\" does.")
        .def("open", &PySimulation::Open, py::arg("path"),
            "Opens a world file, as \"Open\" does: the frame number goes back to 0; a file that holds\nno whole World changes nothing and raises.")
        .def("import_bitmap", &PySimulation::ImportBitmapFile, py::arg("path"),
            "Imports a BMP (at least 200 x 200) as the color planes that rules 1 and 18 read.")
        .def("bitmap_to_world", &PySimulation::BitmapToWorld,
            "\"BMP to Screen\": white pixels become barriers, pure cyan, magenta and yellow ones agents.")
        .def_property("world", [](py::object self) { return self.cast<const PySimulation&>().World(self); }, &PySimulation::SetWorld,
            "The World as a read-only uint8 array [row, column] of cell codes, without a copy (it\n"
            "follows the simulation). Assign a 200 x 200 array of codes 0..5 to replace it.")
        .def_property("rule", &PySimulation::Rule, &PySimulation::SetRule, "The relocation rule, 0..19.")
        .def_property("preference", &PySimulation::Preference, &PySimulation::SetPreference, "The preference threshold, 0..16.")
        .def_property("mobility", &PySimulation::Mobility, &PySimulation::SetMobility,
            "The mobility item: 0 \"200\", 1 \"100\", 2 \"50\", 3 \"20\", 4 \"10\", 5 \"7\", 6 \"5\", 7 \"3\", 8 \"2\", 9 \"1\".")
        .def_property("shape", &PySimulation::Shape, &PySimulation::SetShape, "The neighborhood: \"moore\", \"tong\" or \"vonneumann\".")
        .def_property("apply_to", &PySimulation::ApplyTo, &PySimulation::SetApplyTo, "\"destination\" or \"home\".")
        .def_property("frames", &PySimulation::Frames, &PySimulation::SetFrames, "The frame limit run() uses when given none.")
        .def_property_readonly("seed", &PySimulation::Seed, "The seed of the random source.")
        .def_property_readonly("population", &PySimulation::Population, "The number of agents.")
        .def_property_readonly("frame_number", &PySimulation::FrameNumber, "Frames since the last fill or open.")
        .def_property_readonly("end", &PySimulation::End,
            "How the last Run ended: \"limit\", \"no-move\" or \"stop\"; None before the first.");

    BindSweep(m);
}
