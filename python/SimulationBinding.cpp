// The Python module _quorvale: a Simulation object over the engine's state and settings, and
// sweeps. It starts and runs as quorvale-cli does, with the same settings' names and ranges;
// nothing here decides anything about the model.

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "core/StartThread.h"
#include "core/SimState.h"
#include "core/ByteCheck.h"
#include "core/SimStateSnapshot.h"
#include "core/WorldView.h"
#include "experiments/CellTally.h"
#include "experiments/Measures.h"
#include "core/SchellingStep.h"
#include "planes/BitmapPlanes.h"
#include "planes/ColorPlanes.h"
#include "population/Nib.h"
#include "recording/BuildVersion.h"
#include "session/OutOfMemory.h"
#include "recording/RunRecord.h"
#include "planes/WorldPicture.h"
#include "core/Colors.h"
#include "core/Rules.h"
#include "recording/RunRecorder.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"
#include "worldfile/WorldFile.h"
#include "Arguments.h"
#include "InterruptibleWaits.h"
#include "Keywords.h"
#include "Measuring.h"
#include "ModelArguments.h"
#include "PythonRunObserver.h"
#include "Provenance.h"

namespace py = pybind11;
using namespace quorvale;

namespace {

// Turns a returned error text into an exception, and does nothing without one. FileFailure looks
// for the failing file among `paths`, so callers pass each file the step may have touched.
void Check(const FileError& error, const std::vector<std::string>& paths)
{
    if (error) throw FileFailure(*error, paths);
}

// The quorvale.FileFailure (of the OSError kind its errno has) for a failure; its file name as
// Python names files, whatever bytes the name holds.
py::object FileFailureOf(const FileFailure& e)
{
    // An error number of 0 means that the message ended in no known system reason, and an empty
    // path that it began with none of the paths; both reach Python as None.
    return py::module_::import("quorvale._errors")
        .attr("file_failure")(e.what(), e.error ? py::object(py::int_(e.error)) : py::object(py::none()),
            e.path.empty() ? py::object(py::none()) : py::module_::import("os").attr("fsdecode")(py::bytes(e.path)));
}

// A docstring with the measures' names and help from their table in place of "{measures}" and
// "{by color}" (the names), "{help}" and "{help by color}" (a line for each).
const char* WithMeasures(const char* text)
{
    // The returned pointer has to outlive this call. A deque leaves its elements where they are
    // when it grows at the end, so earlier pointers stay valid, also for short strings that hold
    // their characters inside themselves.
    static std::deque<std::string> kept;
    std::string doc = text;
    // Replaces each occurrence of the key. The search goes on behind the inserted value, so a
    // value that contained its own key would not be replaced again without end.
    const auto put = [&doc](const std::string& key, const std::string& value) {
        for (std::size_t at = doc.find(key); at != std::string::npos; at = doc.find(key, at + value.size())) doc.replace(at, key.size(), value);
    };
    std::string help[2];
    // ByColor() is used as the index: false puts the line in help[0], true in help[1].
    for (const MeasureColumn& c : kMeasureColumns) help[c.ByColor()] += std::string("    ") + c.name + ": " + c.help + "\n";
    // Takes off the last line break. Both lists need at least one measure, since pop_back on an
    // empty string is undefined.
    for (std::string& lines : help) lines.pop_back();
    std::string names[2] = { MeasureNameList(false), MeasureNameList(true) };
    // "a,b,c" becomes "a, b, c"; going on two characters further steps over the comma just
    // written, which would otherwise be found again.
    for (std::string& list : names)
        for (std::size_t at = list.find(','); at != std::string::npos; at = list.find(',', at + 2)) list.replace(at, 1, ", ");
    put("{measures}", names[0]);
    put("{by color}", names[1]);
    put("{help}", help[0]);
    put("{help by color}", help[1]);
    return kept.emplace_back(std::move(doc)).c_str();
}

// The memory a Run holds back while its frames run (as much of it as there is), for what it must
// still do when memory runs out: measure the last frame and hand the frames back.
constexpr std::size_t kMemoryHeldBack = 4 << 20;

// error_already_set takes over the Python error that is set at the moment it is made, so the error
// is set first. The interpreter must be held.
py::error_already_set MemoryErrorOf(const std::string& message)
{
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    return py::error_already_set();
}

// Raises `error` with the frames a Run finished before it as `.result`.
[[noreturn]] void RaiseWithResult(const py::object& error, const py::object& result)
{
    // Some exceptions take no attributes. Failing to attach the result is forgotten, so that the
    // caller still sees the error that matters.
    if (PyObject_SetAttrString(error.ptr(), "result", result.ptr()) != 0) PyErr_Clear();
    // Sets the very object that carries `.result`, not a new one made from its type and message.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}
// Makes the exception object by calling its type with the message, so that there is an object to
// hang the result on.
[[noreturn]] void RaiseWithResult(PyObject* kind, const std::string& message, const py::object& result)
{
    RaiseWithResult(py::reinterpret_borrow<py::object>(kind)(message), result);
}

// One simulation as Python holds it: the engine's state, its settings, and the record of where it
// came from. The methods check first whether they may be used now: reading is refused while a Run
// goes on in another thread, changing also for a Simulation lent to a reporter, and starting a Run
// also from within a Run. They then take their arguments, act on the state, and tell provenance_
// what changed. Work on files and frames lets go of the interpreter, with running_ set for as
// long.
class PySimulation {
public:
    // Simulation(...)'s keywords, each of its own type: made in any other order, they fail to
    // compile.
    struct Start {
        Keyword<"seed"> seed;
        Keyword<"preset"> preset;
        Keyword<"percent"> percent;
        Keyword<"rule"> rule;
        Keyword<"preference"> preference;
        Keyword<"mobility"> mobility;
        Keyword<"shape"> shape;
        Keyword<"apply_to"> applyTo;
        Keyword<"frames"> frames;
        Keyword<"open"> open;
        Keyword<"world"> world;
        Keyword<"bitmap"> bitmap;
        Keyword<"bitmap_world"> bitmapWorld;
        Keyword<"side"> side;
        Keyword<"model"> model;
        Keyword<"similar_wanted"> similarWanted;
        Keyword<"alike_wanted"> alikeWanted;
        Keyword<"similar_max"> similarMax;
        Keyword<"radius"> radius;
        Keyword<"edges"> edges;
        Keyword<"update"> update;
        Keyword<"relocate"> relocate;
    };

    // Reads and checks the arguments while it holds the interpreter, then lets go of it to fill or
    // read the World. A refused argument therefore costs no World, and other Python threads go on
    // while a large one is made.
    explicit PySimulation(const Start& a)
        : owned_(std::make_unique<SimState>())
        , state_(owned_.get())
        , scratch_(std::make_unique<MeasureScratch>())
    {
        RunStart start;
        // Filled by position: the order is that of the fields of Settings.
        start.run = { SettingArgument(*a.rule, kRuleSetting), SettingArgument(*a.preference, kPreferenceSetting),
            SettingArgument(*a.mobility, kMobilitySetting), NamedArgument(*a.shape, kShapeSetting), NamedArgument(*a.applyTo, kApplyToSetting),
            SettingArgument(*a.frames, kFramesSetting) };
        const Settings defaults;
        // The values follow the order of kSchellingSettings and the flags that of kRulesOnlyNames.
        // A rules setting counts as given when it differs from its default, so model="schelling"
        // with a rule written out at its default is accepted.
        TakeModelArguments(start.run, *a.model, { *a.similarWanted, *a.alikeWanted, *a.similarMax, *a.radius, *a.edges, *a.update, *a.relocate },
            { start.run.rule != defaults.rule, start.run.preference != defaults.preference, start.run.mobility != defaults.mobility,
                start.run.applyTo != defaults.applyTo });
        // A seed drawn from the system is kept like a given one, in seed_ and in the start, so
        // that the summary can name it.
        start.seed = seed_ = a.seed->is_none() ? EntropySeed() : WholeSettingArgument(*a.seed, kSeedSetting);
        // Set before `world` is read below, which passes the side on to be checked against the
        // array.
        if (!a.side->is_none()) start.side = SettingArgument(*a.side, kSideSetting);
        // Collects what was given under its keyword's name, so that StartFrom can refuse starts
        // that do not go together in the words the caller used.
        GivenStart given;
        if (!a.preset->is_none()) given.fills.emplace_back(a.preset.name, PresetFill { SettingArgument(*a.preset, kPresetSetting) });
        if (!a.percent->is_none()) given.fills.emplace_back(a.percent.name, PercentFill { PercentArgument(*a.percent) });
        if (!a.open->is_none()) given.worlds.emplace_back(a.open.name, OpenedWorld { PathArgument(*a.open, a.open.name), std::nullopt });
        if (!a.world->is_none())
            given.worlds.emplace_back(
                a.world.name, GivenWorld { std::make_shared<const WorldGrid>(GridFromArray(*a.world, a.world.name, start.side)), std::nullopt });
        if (!a.bitmap->is_none()) given.bitmap.emplace(a.bitmap.name, BitmapStart { PathArgument(*a.bitmap, a.bitmap.name), false });
        if (BoolArgument(*a.bitmapWorld, a.bitmapWorld.name)) given.toWorld = a.bitmapWorld.name;
        auto parts = StartFrom(given);
        // A text in place of the parts is the reason for the refusal.
        if (const auto* refused = std::get_if<std::string>(&parts)) throw BadSetting(*refused);
        start.world = std::get<StartParts>(parts).world;
        start.bitmap = std::get<StartParts>(parts).bitmap;
        settings_ = start.run;
        StartDigests digests;
        InterruptibleWaits waits;
        std::optional<StartFailure> failure;
        {
            py::gil_scoped_release release;
            // Runs without the interpreter, so nothing in this block may touch a Python object.
            // The digests of the files are taken along the way for the summary.
            failure = StartSimulation(*state_, bitmap_, start, { true, nullptr }, &digests);
        }
        // Goes before the failure is looked at: a wait ended by Ctrl-C also leaves a failed read,
        // and the caller is to see KeyboardInterrupt rather than a file error.
        waits.RaiseIfInterrupted();
        // More agents than fit is a fault of the percentages, so it becomes a ValueError naming
        // them and not a file error.
        if (failure && failure->kind == StartFailure::TooMany) throw BadSetting("percent: " + failure->message);
        if (failure) throw FileFailure(failure->message, FilesOf(start));
        provenance_ = Provenance(start, digests);
        // Remembers the World just made; later changes before the first frame are found by
        // comparing with it.
        provenance_.Started(*state_);
    }

    // The summary quorvale-cli writes for the same Run, as a dict (its JSON read by Python).
    py::object Summary() const
    {
        // Asks for the right to change although nothing is changed: a lent Simulation gets its
        // settings and seed but no record of its start, so it has no summary to give.
        CheckMayChange();
        return py::module_::import("json").attr("loads")(RecordText(provenance_.Summary(*state_, settings_)));
    }
    void SaveSummary(const py::object& pathArg) const
    {
        CheckMayChange();
        const std::string path = PathArgument(pathArg, "path");
        // Either of the two files can be the one that fails, so both are offered to name it in the
        // error.
        Check(Interruptibly([&] { return provenance_.SaveSummary(path, *state_, settings_); }), { path, Provenance::WorldFileBeside(path) });
    }

    // A branch: the same World (lists in their order), planes, random state, frame number and
    // settings; it continues exactly as the original would. Made between frames only.
    std::unique_ptr<PySimulation> Copy() const
    {
        // A lent Simulation may be copied: the copy owns its state, is not marked as lent, and may
        // be changed and run.
        CheckIdleOrCallback();
        try {
            // Uses new because the copying constructor is private, which make_unique could not
            // call.
            return std::unique_ptr<PySimulation>(new PySimulation(*this));
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryFor("copying the Simulation");
        }
    }

    // What pickle keeps: (2, bytes), the bytes holding the seed, the settings, the last Run's end
    // and the record of the Runs (as JSON), then the state's snapshot, all covered by one check.
    py::tuple GetState() const
    {
        CheckMayChange();
        try {
            // The 2 is the format's number, which FromState looks at before it reads the bytes.
            return py::make_tuple(2, py::bytes(PickleBytes()));
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryFor("pickling the Simulation");
        }
    }
    static std::unique_ptr<PySimulation> FromState(const py::tuple& kept)
    {
        // The two formats differ in both length and number: (2, bytes), and eleven items that
        // begin with 1. Anything else is refused before its items are read.
        const bool current = kept.size() == 2 && py::isinstance<py::int_>(kept[0]) && py::int_(kept[0]).equal(py::int_(2));
        const bool first = kept.size() == 11 && py::isinstance<py::int_>(kept[0]) && py::int_(kept[0]).equal(py::int_(1));
        if (!current && !first) throw BadSetting("not a pickled Simulation of this version");
        if (current) {
            if (!py::isinstance<py::bytes>(kept[1])) throw BadSetting("not a pickled Simulation: its state is no bytes");
            char* data = nullptr;
            py::ssize_t size = 0;
            // Gives a view into the bytes object without copying it, valid as long as `kept` holds
            // that object.
            if (PyBytes_AsStringAndSize(kept[1].ptr(), &data, &size) != 0) throw py::error_already_set();
            const std::string_view bytes(data, std::size_t(size));
            // Damage is refused before anything is made of the bytes.
            if (auto problem = PickleDamage(bytes)) throw BadSetting("not a pickled Simulation: " + *problem);
            // Everything is restored into a new Simulation, which is dropped if a later step
            // refuses, so no half-restored one reaches Python.
            std::unique_ptr<PySimulation> sim(new PySimulation());
            if (auto problem = sim->FromPickleBytes(bytes)) throw BadSetting("not a pickled Simulation: " + *problem);
            return sim;
        }
        std::unique_ptr<PySimulation> sim(new PySimulation());
        // The pickles of the first format keep their settings beside the state: they load as
        // they always have.
        sim->seed_ = WholeSettingArgument(kept[1], kSeedSetting);
        Settings& s = sim->settings_;
        s.rule = SettingArgument(kept[2], kRuleSetting);
        s.preference = SettingArgument(kept[3], kPreferenceSetting);
        s.mobility = SettingArgument(kept[4], kMobilitySetting);
        // This format holds the shape and apply_to as indexes, not names, so they are checked
        // against the length of the name tables that they index.
        s.shape = IntArgument(kept[5], 0, int(kShapeNames.size()) - 1, "shape");
        s.applyTo = IntArgument(kept[6], 0, int(kApplyToNames.size()) - 1, "apply_to");
        s.frames = SettingArgument(kept[7], kFramesSetting);
        // None stands for a Simulation that had not finished a Run.
        if (!kept[8].is_none()) sim->end_ = EndNamed(TextArgument(kept[8], "end"));
        if (!py::isinstance<py::bytes>(kept[9])) throw BadSetting("not a pickled Simulation: its state is no bytes");
        const std::string provenance = TextArgument(kept[10], "provenance");
        // A state without its check loads only from the versions that wrote none: their record
        // of the Runs did not yet say how the dissimilarity was measured.
        const nlohmann::json record = nlohmann::json::parse(provenance, nullptr, false);
        // A record that cannot be parsed does not count as one from that time, so its state still
        // needs its check.
        const bool uncheckedEra = record.is_object() && record.contains("settings") && record["settings"].is_object()
            && !record["settings"].contains(kMeasureBlockSetting.name);
        if (auto problem
            = RestoreSnapshot(*sim->state_, kept[9].cast<std::string>(), uncheckedEra ? SnapshotCheck::MayBeMissing : SnapshotCheck::Required))
            throw BadSetting("not a pickled Simulation: " + *problem);
        auto restored = Provenance::FromKept(provenance);
        if (!restored) throw BadSetting("not a pickled Simulation: its start is unreadable");
        sim->provenance_ = std::move(*restored);
        return sim;
    }

    // Frames until the frame limit, a frame without a move, or a stop: a quorvale.RunResult.
    py::object Run(py::object self, const py::object& frames, const py::object& callback, const PythonRunObserver::Keeping& keeping,
        const PythonMeasuring& measuring, const RecordingOptions& recording = {})
    {
        // Refuses a second Run also from the Run's own callback, and any Run on a lent Simulation.
        CheckIdle();
        // A limit given here holds for this Run alone and leaves the `frames` setting as it is.
        const int limit = frames.is_none() ? settings_.frames : SettingArgument(frames, kFramesSetting);
        if (!callback.is_none() && !PyCallable_Check(callback.ptr()))
            throw py::type_error("callback: needs a callable (sim, moves) or None, not " + KindOf(callback));
        const std::vector<std::string> paths { recording.gifPath, recording.pngFolder };
        // Asked before the simulation is marked as running or a file is opened, so a refusal
        // leaves nothing behind.
        Check(RunRecorder::CanRecord(recording), paths);
        // Set before the interpreter is first let go below. From then on other threads can call
        // in, and this mark is what turns them away.
        const RunningHere running(*this);
        // Ctrl-C ends a recording's waits on its reader (a FIFO), as it ends the Run.
        InterruptibleWaits waits;
        // The recorder is started before the first frame, since the GIF begins with the World at
        // the start. It stays empty when no recording is asked for.
        std::unique_ptr<RunRecorder> recorder;
        if (recording.Any()) {
            std::variant<std::unique_ptr<RunRecorder>, std::string> started;
            {
                py::gil_scoped_release release;
                started = RunRecorder::Start(recording, *state_);
            }
            // Ctrl-C while a reader is waited on also leaves an error in `started`; the
            // interruption is raised in its place.
            waits.RaiseIfInterrupted();
            if (auto* error = std::get_if<std::string>(&started)) throw FileFailure(*error, paths);
            recorder = std::move(std::get<std::unique_ptr<RunRecorder>>(started));
        }
        // Both flags are reset for this Run. stop() called while nothing runs sets stopRequested_,
        // which would otherwise end the Run before its first frame.
        stopAsked_ = false;
        stopRequested_ = false;
        // The observer keeps references to the callback, `measuring`, the scratch memory and both
        // stop flags, so these have to live until its last use below.
        PythonRunObserver observer(self, callback, recorder.get(), keeping, measuring, settings_, *scratch_, stopAsked_, stopRequested_);
        observer.StopWhenInterrupted(waits);
        // Must come before RunStarting, which makes the present World the one to compare with;
        // after that the World no longer counts as put in place and would not be listed anew.
        ListWorldPutInPlace();
        provenance_.RunStarting(*state_);
        // Stays Stop when memory runs out, since RunHeadless then throws before it gives an end.
        RunEnd end = RunEnd::Stop;
        FileError recorded;
        double seconds = 0;
        // Memory that runs out ends the Run between frames (a frame takes what it needs before
        // its first move, and room is made for what it keeps before it starts), with the frames
        // made so far kept and told, as Ctrl-C ends it. What is left to do then (the last frame's
        // measures, the result) takes the memory held back meanwhile.
        std::optional<std::string> outOfMemory, hint;
        std::unique_ptr<char[]> heldBack;
        // Tries 4 MiB, 1 MiB, 256 KiB and 64 KiB, and takes the first that can be had. The next
        // step, 16 KiB, is below the limit, so the Run then goes on without a reserve. The nothrow
        // form gives null instead of throwing.
        for (std::size_t bytes = kMemoryHeldBack; bytes >= 64 << 10 && !heldBack; bytes /= 4) heldBack.reset(new (std::nothrow) char[bytes]);
        {
            py::gil_scoped_release release;
            const auto began = std::chrono::steady_clock::now();
            try {
                end = RunHeadless(*state_, settings_, limit, observer).end;
            } catch (const OutOfMemoryFor& e) {
                // This exception says what the memory was for, and its text is put into the
                // message below as it is.
                outOfMemory = e.what();
            } catch (const std::bad_alloc&) {
                outOfMemory = "the frame's tables";
                // A plain bad_alloc says nothing about its purpose, so a hint about the memory
                // that a World of this side takes is added.
                hint = WorldMemoryHint(state_->Side(), false);
            }
            // Given back before the last frame is measured and the result is made, which is what
            // it was held for.
            heldBack.reset();
            // Taken here, so that the time told in the summary is that of the frames, without the
            // last measures and the closing of the pictures.
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            try {
                observer.Finish(*state_);
            } catch (const std::bad_alloc&) {
                // The first shortage is the one reported; a second one while finishing does not
                // replace it.
                if (!outOfMemory) outOfMemory = "measuring the Run's last frame";
            }
            // The pictures are closed whole, with the frames made so far, however the Run ended.
            if (recorder) recorded = recorder->Finish(*state_);
        }
        end_ = end;
        // Recorded before the result is made and before anything is raised: the World has moved on
        // by these frames however the Run ended, and the next summary has to count them. The empty
        // last field is not read by RunDone.
        provenance_.RunDone({ observer.FramesRun(), observer.moves, observer.attempts, seconds, end, {} },
            keeping.measureEvery > 0 ? std::optional<int>(keeping.measureEvery) : std::nullopt, measuring.choice);
        py::object result;
        try {
            result = observer.kept.Result(keeping.measureEvery > 0, RunEndName(end));
            observer.PutObjectColumns(result);
        } catch (py::error_already_set& e) {
            // A shortage of memory is told in full below; other errors are passed on unchanged.
            if (!e.matches(PyExc_MemoryError)) throw;
            // The frames are gone with the columns that held them; the World is as the last frame
            // left it.
            throw MemoryErrorOf("not enough memory for handing back the Run's frames: the Run ended at frame " + std::to_string(state_->FrameNumber)
                + ", and none of its frames could be kept");
        }
        // Whatever ends the Run with an exception carries the finished frames as `.result`.
        if (observer.failure) {
            // From here on one cause is raised, in this order: an exception stored by the
            // observer, an interrupted wait, a shortage of memory, a failed recording. An earlier
            // one hides the later ones.
            if (PyObject_SetAttrString(observer.failure->value().ptr(), "result", result.ptr()) != 0) PyErr_Clear();
            throw std::move(*observer.failure);
        }
        try {
            // Catches a Ctrl-C that ended a wait of the recording and was not already raised as
            // the observer's failure.
            waits.RaiseIfInterrupted();
        } catch (py::error_already_set& interrupted) {
            if (PyObject_SetAttrString(interrupted.value().ptr(), "result", result.ptr()) != 0) PyErr_Clear();
            throw;
        }
        if (outOfMemory)
            RaiseWithResult(PyExc_MemoryError,
                "not enough memory for " + *outOfMemory + ": the Run ended at frame " + std::to_string(state_->FrameNumber)
                    + ", and .result holds every frame it made" + (hint ? " (" + *hint + ")" : ""),
                result);
        if (recorded) {
            // Check throws a C++ FileFailure. It is caught again at once to make the Python
            // exception out of it, because the result can be attached to that alone.
            try {
                Check(recorded, paths);
            } catch (const FileFailure& failure) {
                RaiseWithResult(FileFailureOf(failure), result);
            }
        }
        return result;
    }

    // One frame, with nothing kept or told but its moves: what step() costs is the frame's.
    py::array_t<std::int64_t> Step()
    {
        // The same rules as for a Run: not on a lent Simulation and not from within a Run's
        // callback.
        CheckIdle();
        const RunningHere running(*this);
        stopRequested_ = false;
        FrameMoves observer;
        // In the same order as in Run, so that a World painted before the first step is listed in
        // cell order before its first draw.
        ListWorldPutInPlace();
        provenance_.RunStarting(*state_);
        double seconds = 0;
        {
            py::gil_scoped_release release;
            const auto began = std::chrono::steady_clock::now();
            // A limit of 1 ends the Run after its frame; `end_` is set as after any Run, and a
            // frame without a move is told as such.
            end_ = RunHeadless(*state_, settings_, 1, observer).end;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
        const FrameStats& m = observer.last;
        // Passes no measuring interval, so the measures chosen by an earlier Run stay the ones the
        // summary gives.
        provenance_.RunDone({ 1, m.movesAll, m.attempts, seconds, *end_, {} }, std::nullopt, {});
        // Five numbers: the moves of the four colors in their order, then the moves of all agents.
        py::array_t<std::int64_t> moves(5);
        auto out = moves.mutable_unchecked<1>();
        for (py::ssize_t c = 0; c < 4; ++c) out(c) = m.movesByType[std::size_t(c)];
        out(4) = m.movesAll;
        return moves;
    }

    py::array_t<std::uint8_t> World(py::object self) const
    {
        // The cells as stored, column by column with margins: rows are 1 byte apart, columns a
        // stride. Read-only, since every change must go through the World's door. A lent
        // Simulation's World is gone once the reporter returns: it gives a copy.
        CheckLive();
        const WorldCells& world = state_->World;
        const int stride = world.Stride(), side = world.Side();
        // Steps over the margin columns, then over the margin cells at the head of the first
        // column. Cell [row 2, column 3] is then at first + 3 * stride + 2, which is what the two
        // strides given to numpy below work out to.
        const auto* first = reinterpret_cast<const std::uint8_t*>(world.AroundData() + kAroundMargin * stride + kAroundMargin);
        // Passing `self` as the array's base makes numpy share the cells instead of copying them,
        // and keeps the Simulation alive while the view exists.
        py::array_t<std::uint8_t> view({ side, side }, { py::ssize_t(1), py::ssize_t(stride) }, first, self);
        if (lent_) return py::array_t<std::uint8_t>(view.attr("copy")());
        // Clears the writeable flag on this view, so that assigning to its cells raises in Python.
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

    void SetWorld(const py::object& value)
    {
        CheckMayChange();
        // The array is checked and converted before Assign is entered, so a refused one leaves the
        // World as it was. The side must be the present one: a Simulation does not change its
        // size.
        state_->World.Assign(GridFromArray(value, "world", state_->Side()));
        // The population is a number of its own in the state, not derived when read, so it has to
        // be counted again after the cells are replaced.
        CountPopulation(*state_);
        provenance_.WorldChanged("the World was assigned", *state_);
    }

    void Paint(const py::object& xArg, const py::object& yArg, const py::object& codeArg, const py::object& sizeArg)
    {
        CheckMayChange();
        // x is the column and y the row, the other way round from the [row, column] index of the
        // `world` array. The arguments are all checked before the first cell is painted.
        const int x = IntArgument(xArg, 0, state_->Side() - 1, "x");
        const int y = IntArgument(yArg, 0, state_->Side() - 1, "y");
        const int code = IntArgument(codeArg, 0, kCodeCount - 1, "code");
        const int size = IntArgument(sizeArg, 1, 10, "size");
        StampNib(state_->World, nullptr, { x, y }, code, size, true);
        // The nib may have covered agents or added some, so the count is taken anew rather than
        // worked out from the size.
        CountPopulation(*state_);
        provenance_.WorldChanged("the World was painted", *state_);
    }

    py::dict Measures(const py::object& byColor, const py::object& block) const
    {
        CheckIdleOrCallback();
        // Uses the same reader as run() for the two keywords it has; reporters and `until` are
        // passed as None because they belong to a Run.
        const PythonMeasuring measuring = MeasuringArguments(byColor, block, py::none(), py::none(), {});
        return MeasuresDict(MeasureState(*state_, settings_, measuring.choice, *scratch_));
    }

    // A Simulation that shows `state` to a reporter for one call (EndLoan ends it).
    static std::unique_ptr<PySimulation> Lend(SimState& state, const Settings& settings, std::int64_t seed)
    {
        // Points at the caller's state without owning it, so that state has to outlive the loan.
        // The settings are copied.
        std::unique_ptr<PySimulation> sim(new PySimulation(state));
        sim->settings_ = settings;
        sim->seed_ = seed;
        return sim;
    }
    // From here on CheckLive raises for a reference that a reporter kept, in place of reading a
    // state that may be gone.
    void EndLoan() { state_ = nullptr; }

    // The world view as a PNG file's bytes: how a notebook shows the simulation.
    py::bytes Png() const
    {
        CheckIdleOrCallback();
        // The picture is taken while the interpreter is still held, so that encoding it without
        // the interpreter works on these pixels and not on a World another thread may change.
        const PixelBuffer pixels = WorldPicturePixels(state_->World);
        std::string refusal;
        std::string png;
        {
            py::gil_scoped_release release;
            png = PngBytes(pixels, refusal);
        }
        if (!refusal.empty()) throw std::runtime_error("cannot encode the picture: " + refusal);
        return py::bytes(png);
    }

    std::string Repr() const
    {
        // Answers instead of raising, so that a kept reference can still be printed, for instance
        // in an error's trace.
        if (!state_) return "<quorvale.Simulation lent to a reporter, gone>";
        std::string model = " rule=" + std::to_string(settings_.rule) + " preference=" + std::to_string(settings_.preference);
        if (settings_.model == ModelSchelling) {
            model = " model=schelling";
            // Of the teaching model's settings, the first two of the table are shown and the
            // others left out, to keep the line short.
            for (const auto& [name, text] : SchellingTexts(settings_.schelling))
                if (std::string_view(name) == kSchellingSettings[0].name || std::string_view(name) == kSchellingSettings[1].name)
                    model += " " + std::string(name) + "=" + text;
        }
        // The side is told when it differs from the window's, so the usual 200 x 200 World has no
        // side in its text.
        return "<quorvale.Simulation seed=" + std::to_string(seed_) + model + " frame=" + std::to_string(state_->FrameNumber) + " population="
            + std::to_string(state_->Population) + (state_->Side() == kWorldSide ? "" : " side=" + std::to_string(state_->Side())) + ">";
    }

    py::array_t<std::uint8_t> Picture() const
    {
        CheckIdleOrCallback();
        const PixelBuffer pixels = WorldPicturePixels(state_->World);
        // numpy's order for pictures: rows first, then columns, then red, green and blue.
        py::array_t<std::uint8_t> picture({ pixels.Height(), pixels.Width(), 3 });
        auto out = picture.mutable_unchecked<3>();
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x) {
                const Rgb p = pixels.Pixel(x, y);
                // The color holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
                // cast keeps the lowest eight bits. 0x123456 gives 0x12, 0x34 and 0x56.
                out(y, x, 0) = std::uint8_t(p >> 16);
                out(y, x, 1) = std::uint8_t(p >> 8);
                out(y, x, 2) = std::uint8_t(p);
            }
        return picture;
    }

    void Save(const py::object& pathArg) const
    {
        CheckIdleOrCallback();
        const std::string path = PathArgument(pathArg, "path");
        Check(Interruptibly([&] { return SaveWorld(state_->World, path); }), { path });
    }
    // As "Open": the frame number goes back to 0 even when the file holds no World.
    void Open(const py::object& pathArg)
    {
        CheckMayChange();
        const std::string path = PathArgument(pathArg, "path");
        // Told before the frame number is reset, because the record reads that number to decide
        // whether frames were made and names it in its reason. It is told before the file is read
        // too, since the reset stays even if the reading fails.
        provenance_.WorldChanged("a world file was opened", *state_);
        state_->FrameNumber = 0;
        Check(Interruptibly([&] { return OpenWorld(*state_, path); }), { path });
    }
    void ImportBitmapFile(const py::object& pathArg)
    {
        CheckMayChange();
        const std::string path = PathArgument(pathArg, "path");
        // Noted as a divergence even before the first frame, unlike a changed World: the summary
        // has no place for planes imported after the start.
        provenance_.Diverged("a bitmap was imported", state_->FrameNumber);
        Check(Interruptibly([&] { return ImportBitmap(*state_, bitmap_, path); }), { path });
    }
    void BitmapToWorld()
    {
        CheckMayChange();
        // Told before the World is replaced, which makes no difference to the record: it needs the
        // frame number here, and compares the cells later.
        provenance_.WorldChanged("the bitmap was turned into the World", *state_);
        PlanesToWorld(*state_);
    }
    // From the Run's own callback, Stop is pressed at once; from another thread it is pressed at
    // the Run's next yield, where the interpreter is held.
    void Stop()
    {
        // Does not use CheckIdleOrCallback as the other methods do, since being called from
        // another thread during a Run is just what stop() is for.
        CheckLive();
        if (lent_) throw std::runtime_error("a reporter's Simulation can be read, not stopped");
        // The running thread reads stopRequested_ without holding the interpreter, so another
        // thread may not write it. It sets stopAsked_ instead, which the Run copies over at its
        // next yield.
        if (running_ && *running_ != std::this_thread::get_id()) stopAsked_ = true;
        else stopRequested_ = true;
    }

    int Rule() const { return settings_.rule; }
    void SetRule(const py::object& rule)
    {
        CheckMayChange();
        Change(&Settings::rule, SettingArgument(rule, kRuleSetting));
    }
    int Preference() const { return settings_.preference; }
    void SetPreference(const py::object& p)
    {
        CheckMayChange();
        Change(&Settings::preference, SettingArgument(p, kPreferenceSetting));
    }
    int Mobility() const { return settings_.mobility; }
    void SetMobility(const py::object& m)
    {
        CheckMayChange();
        Change(&Settings::mobility, SettingArgument(m, kMobilitySetting));
    }
    std::string Shape() const { return kShapeNames[std::size_t(settings_.shape)]; }
    // As a speed button's click: a new shape is in force at once, also for what rule 4 leaves to
    // silver.
    void SetShape(const py::object& name)
    {
        CheckMayChange();
        const int shape = NamedArgument(name, kShapeSetting);
        // Setting the same shape again is no change at all: the state's own copy of the shape
        // below stays untouched too.
        if (shape == settings_.shape) return;
        Settings next = settings_;
        next.shape = shape;
        // Tested on a copy first, so a shape the model cannot use is refused with the settings
        // still as they were.
        CheckModelShape(next);
        Change(&Settings::shape, shape);
        state_->Carry.NeighborhoodShape = shape;
    }
    std::string ApplyTo() const { return kApplyToNames[std::size_t(settings_.applyTo)]; }
    void SetApplyTo(const py::object& name)
    {
        CheckMayChange();
        Change(&Settings::applyTo, NamedArgument(name, kApplyToSetting));
    }
    std::string Model() const { return kModelNames[std::size_t(settings_.model)]; }
    void SetModel(const py::object& name)
    {
        CheckMayChange();
        // The change is made on a copy and checked against the present shape. Under the shape
        // "tong", switching to the teaching model is refused, and the old model stays in force.
        Settings next = settings_;
        next.model = NamedArgument(name, kModelSetting);
        CheckModelShape(next);
        ChangeTo(next);
    }
    py::object SchellingSettingValue(const SchellingSetting& setting) const { return SchellingValue(setting, settings_); }
    // A setting of the teaching model may be set under either model: it is read once the model is.
    void SetSchellingSetting(const SchellingSetting& setting, const py::object& value)
    {
        CheckMayChange();
        Settings next = settings_;
        // Throws for a value that the setting refuses, before ChangeTo is reached, so settings_ is
        // replaced whole or not at all.
        SetSchellingArgument(next, setting, value);
        ChangeTo(next);
    }

    // Every agent: its id (its place in the World's list of agents, which its moves keep), its
    // cell, its color, whether it is happy under the simulation's model, and how often it has
    // moved in the teaching model's steps since the World was last made or replaced.
    py::object Agents() const
    {
        CheckIdleOrCallback();
        const WorldCells& world = state_->World;
        const py::ssize_t n = world.AgentCount();
        py::array_t<std::int64_t> id(n), row(n), column(n), moves(n);
        py::array_t<std::uint8_t> color(n);
        py::array_t<bool> happy(n);
        auto ids = id.mutable_unchecked<1>();
        auto rows = row.mutable_unchecked<1>();
        auto columns = column.mutable_unchecked<1>();
        auto moved = moves.mutable_unchecked<1>();
        auto colors = color.mutable_unchecked<1>();
        auto happies = happy.mutable_unchecked<1>();
        // The model is looked at once for the whole table. Under the teaching model happiness is
        // worked out for all agents in one call and read by index in the loop; under the rules
        // model it is tested cell by cell, and the vector stays empty.
        const bool schelling = settings_.model == ModelSchelling;
        const std::vector<std::uint8_t> schellingHappy = schelling ? SchellingHappiness(world, settings_) : std::vector<std::uint8_t>();
        const MarginedCells cells = MarginedOf(world);
        // Null when the simulation has no color planes, so the test below is told that there are
        // none.
        const Plane* red = state_->HasPlanes() ? &state_->PlaneRed : nullptr;
        for (py::ssize_t k = 0; k < n; ++k) {
            // The index in the World's list is the id itself, so the rows come out in the order of
            // the ids.
            const Cell c = world.AgentCell(int(k));
            const int code = world.At(c);
            ids(k) = k;
            rows(k) = c.y;
            columns(k) = c.x;
            colors(k) = std::uint8_t(code);
            happies(k) = schelling ? schellingHappy[std::size_t(k)] != 0 : ContentAt(cells, c, settings_, red);
            // Asked of the state rather than read from its table of counts, which may be empty or
            // belong to agents of a World since replaced.
            moved(k) = state_->AgentMovesOf(int(k));
        }
        py::dict table;
        table["id"] = id;
        table["row"] = row;
        table["column"] = column;
        table["color"] = color;
        table["happy"] = happy;
        table["moves"] = moves;
        try {
            return py::module_::import("pandas").attr("DataFrame")(table);
        } catch (const py::error_already_set& e) {
            // pandas is optional, and just its absence leads to the plain dict; an error from
            // pandas itself is passed on.
            if (!e.matches(PyExc_ImportError)) throw;
            return table;
        }
    }

    int Frames() const { return settings_.frames; }
    void SetFrames(const py::object& frames)
    {
        CheckMayChange();
        // Set directly and not through ChangeTo, since the limit is not among the settings whose
        // change spoils a replay. It can be changed between Runs at no cost to the summary.
        settings_.frames = SettingArgument(frames, kFramesSetting);
    }

    std::int64_t Seed() const { return seed_; }
    int Population() const
    {
        // Checks just that the state exists, so the number can also be read from another thread
        // during a Run; it is then whatever the Run has got to.
        CheckLive();
        return state_->Population;
    }
    // Whether the World's lists and margins agree with its cells: a recount, for tests.
    bool WorldIsWhole() const
    {
        CheckLive();
        return state_->World.FollowersMatchCells();
    }
    std::int64_t FrameNumber() const
    {
        CheckLive();
        return state_->FrameNumber;
    }
    // Reads a member of this object and not the state, so it also answers after a loan has ended.
    py::object End() const { return end_ ? py::object(py::str(RunEndName(*end_))) : py::object(py::none()); }

private:
    // Painting lists cells in the order the changes came; a World put in place before the first
    // frame is listed as its summary's replay will list it, in cell order, so that both draw
    // the same cells.
    void ListWorldPutInPlace()
    {
        // Holds just before the first frame and when the cells differ from the start's; an
        // untouched World keeps the order in which its start listed it.
        if (!provenance_.WorldPutInPlace(*state_)) return;
        const WorldGrid cells = state_->World.Grid();
        // Assigning the World its own cells changes no cell, but builds its lists again in cell
        // order.
        state_->World.Assign(cells);
    }

    static constexpr std::string_view kPickleMagic = "quorvale simulation 2\n";

    // Writes, in this order: the magic line, the length of the JSON text in 8 bytes, the JSON
    // text, the state's snapshot, and 8 bytes of check. The snapshot needs no length, as it fills
    // what is left between the text and the check. FromPickleBytes reads the same order, so the
    // two change together.
    std::string PickleBytes() const
    {
        const Settings& s = settings_;
        const nlohmann::json head = {
            { "seed", seed_ },
            { "settings",
                { { kRuleSetting.name, s.rule }, { kPreferenceSetting.name, s.preference }, { kMobilitySetting.name, s.mobility },
                    { kShapeSetting.name, kShapeNames[std::size_t(s.shape)] }, { kApplyToSetting.name, kApplyToNames[std::size_t(s.applyTo)] },
                    { kFramesSetting.name, s.frames }, { kModelSetting.name, kModelNames[std::size_t(s.model)] } } },
            { "end", end_ ? nlohmann::json(RunEndName(*end_)) : nlohmann::json(nullptr) },
            { "provenance", provenance_.Kept() },
        };
        nlohmann::json full = head;
        // The teaching model's settings go in as the texts their readers take, under their own
        // names, which is how FromPickleBytes reads them back.
        for (const auto& [name, text] : SchellingTexts(s.schelling)) full["settings"][name] = text;
        // How often each agent has moved, while the counts are those of this World's agents.
        if (state_->AgentMovesListing == state_->World.Relistings() && !state_->AgentMoves.empty()) full["agent_moves"] = state_->AgentMoves;
        const std::string text = RecordText(full);
        std::string bytes(kPickleMagic);
        // The lowest byte goes first, by shifting, so the bytes do not depend on the machine's own
        // order. A length of 300 is written as 0x2C, 0x01 and six zero bytes.
        for (int k = 0; k < 8; ++k) bytes.push_back(char(std::uint64_t(text.size()) >> (8 * k)));
        bytes += text;
        bytes += SnapshotOf(*state_);
        // Covers everything written so far, the magic line and the length included, so it has to
        // be worked out last and added at the end.
        const std::uint64_t check = CheckOfBytes(bytes);
        for (int k = 0; k < 8; ++k) bytes.push_back(char(check >> (8 * k)));
        return bytes;
    }

    // Reads back what the two shifting loops of PickleBytes write. The caller makes sure that 8
    // bytes are there, as nothing is checked here.
    static std::uint64_t WordAt(std::string_view bytes, std::size_t at)
    {
        std::uint64_t word = 0;
        // Goes through unsigned char because a plain char may be signed: 0xFF would then widen to
        // a word with all its upper bits set.
        for (std::size_t k = 0; k < 8; ++k) word |= std::uint64_t(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
        return word;
    }

    // Whether what PickleBytes wrote is damaged: any byte changed, or the bytes cut, fails the
    // check.
    static std::optional<std::string> PickleDamage(std::string_view bytes)
    {
        // Bytes shorter than the magic line compare as different here, so they need no test of
        // their own.
        if (bytes.substr(0, kPickleMagic.size()) != kPickleMagic) return "not a saved simulation of this version";
        // The 16 are the length and the check, 8 bytes each. Without this test the subtraction of
        // 8 and the reads of a word below, and in FromPickleBytes, could reach outside the bytes.
        if (bytes.size() < kPickleMagic.size() + 16) return "the saved simulation is cut short";
        if (WordAt(bytes, bytes.size() - 8) != CheckOfBytes(bytes.substr(0, bytes.size() - 8)))
            return "the saved simulation is damaged: its bytes do not match their check";
        return std::nullopt;
    }

    // Takes what PickleBytes wrote, once PickleDamage has found it whole; or says why it is none.
    std::optional<std::string> FromPickleBytes(std::string_view bytes)
    {
        // Leaves off the check at the end. `rest` then begins after the magic line and the length,
        // and holds the JSON text followed by the snapshot.
        const std::string_view checked = bytes.substr(0, bytes.size() - 8);
        const std::uint64_t length = WordAt(bytes, kPickleMagic.size());
        const std::string_view rest = checked.substr(kPickleMagic.size() + 8);
        // Bounds the length before it is used: substr further down would throw if it started past
        // the end.
        if (length > rest.size()) return "the saved simulation is cut short";
        // Parses without exceptions; a text that is no JSON gives a discarded value, which is no
        // object either and is refused by the next line.
        const nlohmann::json head = nlohmann::json::parse(rest.substr(0, length), nullptr, false);
        if (!head.is_object()) return "its record is no JSON object";
        std::vector<std::uint32_t> agentMoves;
        try {
            // Compares as a 64-bit number, before the value is narrowed to int, so that a huge
            // number cannot wrap round into the allowed range.
            const auto whole = [&head](const char* key, const NumberSetting& setting) -> std::int64_t {
                const nlohmann::json& value = head.at("settings").at(key);
                if (!value.is_number_integer() || value.get<std::int64_t>() < setting.min || value.get<std::int64_t>() > setting.max)
                    throw BadSetting(std::string(key) + ": not a whole number within its range");
                return value.get<std::int64_t>();
            };
            // Looks the stored name up again, so the pickle does not depend on the order of the
            // names in their table.
            const auto named = [&head](const NamedSetting& setting) {
                const auto index = IndexOfName(setting, head.at("settings").at(setting.name).get<std::string>());
                if (!std::holds_alternative<int>(index)) throw BadSetting(std::string(setting.name) + ": " + std::get<std::string>(index));
                return std::get<int>(index);
            };
            const nlohmann::json& seed = head.at("seed");
            if (!seed.is_number_integer() || seed.get<std::int64_t>() < 0) return "its seed is no seed";
            seed_ = seed.get<std::int64_t>();
            // Filled by position, in the order of the fields of Settings. The model and the
            // teaching model's settings start at their defaults and are read below where the
            // record has them.
            settings_ = { int(whole(kRuleSetting.name, kRuleSetting)), int(whole(kPreferenceSetting.name, kPreferenceSetting)),
                int(whole(kMobilitySetting.name, kMobilitySetting)), named(kShapeSetting), named(kApplyToSetting),
                int(whole(kFramesSetting.name, kFramesSetting)) };
            // Pickles from before the teaching model hold the rules' settings alone.
            if (head.at("settings").contains(kModelSetting.name)) settings_.model = named(kModelSetting);
            for (const SchellingSetting& setting : kSchellingSettings) {
                // A setting the record does not hold keeps its default.
                if (!head.at("settings").contains(setting.name)) continue;
                if (auto problem = setting.read(head.at("settings").at(setting.name).get<std::string>(), settings_.schelling))
                    throw BadSetting(std::string(setting.name) + ": " + *problem);
            }
            if (head.contains("agent_moves")) agentMoves = head.at("agent_moves").get<std::vector<std::uint32_t>>();
            // Left empty when no Run had ended. A name that is no end throws BadSetting, which the
            // handler below turns into a text.
            if (!head.at("end").is_null()) end_ = EndNamed(head.at("end").get<std::string>());
            auto restored = Provenance::FromKept(head.at("provenance").get<std::string>());
            // The start is needed: without it the restored Simulation could give no summary, so
            // the pickle is refused.
            if (!restored) return "its start is unreadable";
            provenance_ = std::move(*restored);
        } catch (const nlohmann::json::exception&) {
            return "its record lacks what a Simulation needs";
        } catch (const BadSetting& e) {
            return std::string("its settings are damaged: ") + e.what();
        }
        // Comes after the record has been read in full, so the large state is built just for a
        // record that can be used.
        if (auto problem = RestoreSnapshot(*state_, rest.substr(length))) return problem;
        if (!agentMoves.empty()) {
            // Can be tested only now that the World is restored, since the number of agents comes
            // from it. One count too many or too few would leave an agent without its own.
            if (agentMoves.size() != std::size_t(state_->World.AgentCount())) return "its agents' moves are not one an agent";
            state_->AgentMoves = std::move(agentMoves);
            // Ties the counts to the listing of the World just restored; without it they would be
            // taken for those of an earlier listing.
            state_->AgentMovesListing = state_->World.Relistings();
        }
        return std::nullopt;
    }

    // The end a pickle names; a name that is none of them is a damaged pickle.
    static RunEnd EndNamed(const std::string& name)
    {
        for (const RunEnd e : { RunEnd::FrameLimit, RunEnd::NoMove, RunEnd::Stop, RunEnd::Settled })
            if (name == RunEndName(e)) return e;
        throw BadSetting("not a pickled Simulation: " + Quoted(name) + " is no way a Run ends");
    }

    // What f() returns, once its waits on other programs, which Ctrl-C ends, are over; the
    // interruption is raised in place of the failure it left.
    // The interpreter is let go meanwhile, so that other threads go on while a FIFO is waited
    // on; the simulation is busy in this thread for as long.
    template <typename Do> FileError Interruptibly(Do&& f) const
    {
        // Marks the simulation as busy before the interpreter is let go, so that other threads are
        // refused while f() reads or writes the state.
        const RunningHere busy(*this);
        InterruptibleWaits waits;
        FileError error;
        {
            py::gil_scoped_release release;
            // Runs without the interpreter, so f may not touch Python objects; the callers turn
            // the path into a std::string before they come here.
            error = f();
        }
        waits.RaiseIfInterrupted();
        return error;
    }

    // A setting changes: what the summary can say of the Runs follows.
    void Change(int Settings::*field, int value)
    {
        // Takes a pointer to the field, so that the setters of single settings share one way of
        // telling the record of the change.
        Settings next = settings_;
        next.*field = value;
        ChangeTo(next);
    }
    void ChangeTo(const Settings& next)
    {
        // Goes before the assignment, since the record compares the old settings with the new
        // ones.
        provenance_.SettingsChange(settings_, next, state_->FrameNumber);
        settings_ = next;
    }

    // For a lent Simulation: owned_ stays empty, so destroying this object leaves the caller's
    // state alone.
    explicit PySimulation(SimState& lent)
        : state_(&lent)
        , scratch_(std::make_unique<MeasureScratch>())
        , lent_(true)
    {
    }
    // An empty Simulation for FromState to fill; it makes no World from a start and leaves no
    // record of one.
    PySimulation()
        : owned_(std::make_unique<SimState>())
        , state_(owned_.get())
        , scratch_(std::make_unique<MeasureScratch>())
    {
    }
    // Copies the state into one of its own. running_, lent_ and the stop flags are left at their
    // defaults, so a copy made in a Run's callback is not itself running, and a copy of a lent
    // Simulation may be changed.
    PySimulation(const PySimulation& other)
        : owned_(std::make_unique<SimState>(*other.state_))
        , state_(owned_.get())
        , settings_(other.settings_)
        , scratch_(std::make_unique<MeasureScratch>())
        , seed_(other.seed_)
        , end_(other.end_)
        , provenance_(other.provenance_)
    {
    }

    // A Run releases the interpreter while its frames run: only its own callback may touch the
    // simulation meanwhile (as the window's controls do at a yield), and it may not start
    // another Run.
    void CheckIdle() const
    {
        CheckMayChange();
        // CheckMayChange lets the Run's own thread through, for its callback; this line then
        // refuses it, as a Run within a Run would move the same World under the outer one.
        if (running_) throw std::runtime_error("the simulation is running: a Run cannot start within another");
    }
    void CheckIdleOrCallback() const
    {
        CheckLive();
        // Passes when nothing runs, and when the caller is on the thread that runs, which is how
        // the callback gets in.
        if (running_ && *running_ != std::this_thread::get_id()) throw std::runtime_error("the simulation is running in another thread");
    }
    // A Simulation lent to a reporter shows a sweep's run for the length of one call, and may not
    // change it.
    void CheckLive() const
    {
        if (!state_) throw std::runtime_error("this Simulation was lent to a reporter for one call, which has returned");
    }
    void CheckMayChange() const
    {
        CheckIdleOrCallback();
        if (lent_) throw std::runtime_error("a reporter's Simulation can be read, not changed (copy() it to change a copy)");
    }

    std::unique_ptr<SimState> owned_; // none for a Simulation lent to a reporter
    // Points at owned_'s state or at a lent one, and is null once a loan has ended. Methods that
    // use it call CheckLive first, directly or through the other checks.
    SimState* state_;
    Settings settings_;
    std::unique_ptr<MeasureScratch> scratch_;
    LoadedBitmap bitmap_;
    std::int64_t seed_ = 0;
    // Empty until a Run or a step has ended, or a pickle that had one is loaded.
    std::optional<RunEnd> end_;
    Provenance provenance_;
    // Marks the simulation as running (or busy with a file) in this thread for as long as it
    // lives, however the Run ends; a Run's callback busy with a file leaves it the Run's.
    struct RunningHere {
        // Saves the earlier mark before the body overwrites it. When a callback saves a file
        // during a Run, the mark goes back to the Run's thread afterwards and not to "idle".
        explicit RunningHere(const PySimulation& sim)
            : sim_(sim)
            , before_(sim.running_)
        {
            sim_.running_ = std::this_thread::get_id();
        }
        // Runs on exceptions too, so a Run that throws does not leave the simulation marked as
        // running.
        ~RunningHere() { sim_.running_ = before_; }
        RunningHere(const RunningHere&) = delete;
        RunningHere& operator=(const RunningHere&) = delete;
        const PySimulation& sim_;
        const std::optional<std::thread::id> before_;
    };

    // Mutable because const methods such as Save also mark the simulation as busy.
    mutable std::optional<std::thread::id> running_;
    bool lent_ = false;
    bool stopAsked_ = false; // by another thread, read and written with the interpreter held
    bool stopRequested_ = false; // read at each frame start
};

} // namespace

void BindSweep(py::module_& m);

py::object LendSimulation(SimState& state, const Settings& settings, std::int64_t seed)
{
    // The Python object takes over ownership of the Simulation, but not of `state`. The caller
    // ends the loan with EndLoan before that state goes away.
    return py::cast(PySimulation::Lend(state, settings, seed));
}

void EndLoan(const py::object& sim) { sim.cast<PySimulation&>().EndLoan(); }

PYBIND11_MODULE(_quorvale, m)
{
    m.doc() = "Quorvale's segregation model: the simulation core, its measures and sweeps.";
    m.attr("__version__") = kBuildVersion.version;
    m.attr("_build") = VersionJson().dump();
    py::list rules, colors;
    for (const char* item : kRuleItems) rules.append(item);
    m.attr("RULES") = py::tuple(rules);
    for (const Rgb color : kCellColors) {
        char hex[8];
        // Eight characters are just enough: "#", six hex digits and the closing zero.
        std::snprintf(hex, sizeof hex, "#%06x", unsigned(color & 0xFFFFFF));
        colors.append(hex);
    }
    m.attr("CELL_COLORS") = py::tuple(colors);
    // The measures' table, which the package's lists of columns and their types are made from.
    py::list measureTable;
    // One tuple a measure: its name, "count" or "share", its help, and whether it belongs to the
    // measures by color.
    for (const MeasureColumn& c : kMeasureColumns)
        measureTable.append(py::make_tuple(c.name, c.kind == MeasureKind::Count ? "count" : "share", c.help, c.ByColor()));
    m.attr("MEASURES") = py::tuple(measureTable);
    // numpy is set up here, while the import holds the interpreter alone: set up at first use
    // instead, threads starting Simulations together would wait on each other for ever.
    py::module_::import("numpy");
    py::array_t<std::uint8_t>(1);
    py::array_t<std::int64_t>(1);
    const py::module_ errors = py::module_::import("quorvale._errors");
    m.attr("FileFailure") = errors.attr("FileFailure");
    m.attr("BadSetting") = errors.attr("BadSetting");
    // Turns C++ exceptions that leave a bound function into Python ones. A type not named here
    // passes through to pybind11's other translators.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const FileFailure& e) {
            const py::object failure = FileFailureOf(e);
            // Sets the ready-made exception object, so that the errno and the file name it was
            // made with are kept.
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(failure.ptr())), failure.ptr());
        } catch (const BadSetting& e) {
            PyErr_SetString(py::module_::import("quorvale._errors").attr("BadSetting").ptr(), e.what());
        } catch (const OutOfMemoryFor& e) {
            // Completes the sentence: "copying the Simulation" becomes "not enough memory for
            // copying the Simulation".
            PyErr_SetString(PyExc_MemoryError, (std::string("not enough memory for ") + e.what()).c_str());
        } catch (const NoThreadLeft& e) {
            PyErr_SetString(PyExc_MemoryError, (std::string("not enough memory: ") + e.what()).c_str());
        } catch (const std::bad_alloc&) {
            // No side is known here, so the hint about the World's memory is given without one.
            PyErr_SetString(PyExc_MemoryError, ("not enough memory: " + WorldMemoryHint(std::nullopt, false)).c_str());
        }
    });

    py::class_<PySimulation> simulation(
        m, "Simulation", R"(A square torus of cyan, magenta, yellow and silver agents, empty cells and barriers: 200 x 200
as in the window, or of any `side` from 16 to 16384.

The keywords are quorvale-cli's options: the World is filled from `preset` (0..3) or from
`percent=(cyan, magenta, yellow, silver)`, or opened from the world file `open`, or taken from
`world`, a square array of cell codes (as from a world file holding it; its side is the
World's); `bitmap` imports a BMP as the color planes, `bitmap_world` turns them into the World.
`seed` makes runs repeatable: the same seed and settings give the same World, byte for byte, as
quorvale-cli. Without one, the seed comes from the system's entropy (sim.seed tells it), so that
Simulations made one after another are replicates. `frames` is the frame limit of run() when it
is given none.)");
    WithKeywords(
        [](Keyword<"seed"> seed, Keyword<"preset"> preset, Keyword<"percent"> percent, Keyword<"rule"> rule, Keyword<"preference"> preference,
            Keyword<"mobility"> mobility, Keyword<"shape"> shape, Keyword<"apply_to"> applyTo, Keyword<"frames"> frames, Keyword<"open"> open,
            Keyword<"world"> world, Keyword<"bitmap"> bitmap, Keyword<"bitmap_world"> bitmapWorld, Keyword<"side"> side, Keyword<"model"> model,
            Keyword<"similar_wanted"> similarWanted, Keyword<"alike_wanted"> alikeWanted, Keyword<"similar_max"> similarMax, Keyword<"radius"> radius,
            Keyword<"edges"> edges, Keyword<"update"> update, Keyword<"relocate"> relocate) {
            // Listed in the order of Start's fields. Since the name is part of each keyword's
            // type, two of them swapped here would not compile.
            return std::make_unique<PySimulation>(PySimulation::Start { seed, preset, percent, rule, preference, mobility, shape, applyTo, frames,
                open, world, bitmap, bitmapWorld, side, model, similarWanted, alikeWanted, similarMax, radius, edges, update, relocate });
        },
        [&](auto&& make, auto&&... arguments) { simulation.def(py::init(make), arguments...); }, py::kw_only());
    WithKeywords(
        [](py::object self, const py::object& frames, const py::object& callback, Keyword<"measure_every"> measureEveryKeyword,
            Keyword<"keep_moves"> keepMovesKeyword, Keyword<"by_color"> byColorKeyword, Keyword<"measure_block"> blockKeyword,
            Keyword<"reporters"> reportersKeyword, Keyword<"until"> untilKeyword, Keyword<"gif"> gifKeyword, Keyword<"gif_every"> gifEveryKeyword,
            Keyword<"gif_scale"> gifScaleKeyword, Keyword<"png_dir"> pngFolderKeyword, Keyword<"png_every"> pngEveryKeyword) {
            const py::object &measureEvery = *measureEveryKeyword, &keepMoves = *keepMovesKeyword, &byColor = *byColorKeyword, &block = *blockKeyword,
                             &reporters = *reportersKeyword, &until = *untilKeyword, &gif = *gifKeyword, &gifEvery = *gifEveryKeyword,
                             &gifScale = *gifScaleKeyword, &pngFolder = *pngFolderKeyword, &pngEvery = *pngEveryKeyword;
            // Starts at 0, no measures, and stays there when measure_every is None.
            PythonRunObserver::Keeping keeping;
            if (!measureEvery.is_none()) keeping.measureEvery = SettingArgument(measureEvery, kMeasureEverySetting);
            keeping.keepMoves = BoolArgument(keepMoves, "keep_moves");
            // The names of columns the result already has. A reporter under one of them would give
            // two columns with the same name.
            std::vector<std::string> taken { "frame" };
            for (const char* name : kFrameMoveNames) taken.emplace_back(name);
            const PythonMeasuring measuring = MeasuringArguments(byColor, block, reporters, until, taken);
            // What is measured at the measured frames needs frames to measure.
            for (const auto& [given, name] : { std::pair { measuring.Reports(), "reporters" }, std::pair { !until.is_none(), "until" } })
                if (given && measureEvery.is_none()) throw BadSetting(std::string(name) + " needs measure_every");
            RecordingOptions recording;
            recording.gifPath = OptionalPath(gif, "gif").value_or("");
            recording.pngFolder = OptionalPath(pngFolder, "png_dir").value_or("");
            // Recording choices without their recording are refused, as quorvale-cli does.
            if (gif.is_none() && !(gifEvery.is_none() && gifScale.is_none()))
                throw BadSetting(std::string(gifEvery.is_none() ? "gif_scale" : "gif_every") + " needs gif");
            if (pngFolder.is_none() && !pngEvery.is_none()) throw BadSetting("png_every needs png_dir");
            if (!gifEvery.is_none()) recording.gifEvery = SettingArgument(gifEvery, kGifEverySetting);
            // A str is read as a scale such as "1/4", a pixel for a block of 4 x 4 cells; a number
            // is the 1 or 2 pixels a cell.
            if (py::isinstance<py::str>(gifScale)) {
                if (const std::string problem = ReadGifScale(gifScale.cast<std::string>(), recording); !problem.empty())
                    throw BadSetting("gif_scale: " + problem);
            } else if (!gifScale.is_none()) {
                recording.gifScale = IntArgument(gifScale, 1, 2, "gif_scale");
            }
            if (!pngEvery.is_none()) recording.pngEvery = IntArgument(pngEvery, 1, INT_MAX, "png_every");
            // `self` goes along as the Python object, so that the callback and the reporters get
            // the very object the caller holds and not a new wrapper.
            return self.cast<PySimulation&>().Run(self, frames, callback, keeping, measuring, recording);
        },
        [&](auto&& run, auto&&... arguments) {
            simulation.def(
                "run", run, arguments..., WithMeasures(R"(Runs frames until the frame limit (`frames`, default the `frames` setting), a frame
without a move, or stop(), and returns a RunResult: it is the int64 array of moves (one row a
frame: cyan, magenta, yellow, silver, all), and has .frame (the frames' numbers), .measures,
.end, .records() and .to_frame() (a pandas DataFrame with quorvale-cli's CSV columns).

`measure_every=K` measures the World ({measures}) where the Run starts, at the frames whose
number K divides (counted from the start, so that Runs one after another measure as one long
Run would) and at the Run's last frame, as `quorvale-cli --measure-every K --measure-start`.
`by_color=True` adds {by color}, `measure_block` sets the dissimilarity's blocks (10 cells a
side). `keep_moves=False` keeps only the measured frames and the last (for very long Runs).

`reporters={"name": f}` calls f(sim) at every measured frame, kept beside the measures: a float
column of numbers, or, when f gives anything else (an array of the agents, a World's copy), a
column of objects holding what it gave. `until` ends the Run at the first measured frame where it holds (.end "settled"):
quorvale.settled("similar", 1e-4, window=5), or a function of the frame's measures (a dict, its
"frame" among them) giving True. Both need measure_every.

`callback(sim, moves)` is called after every frame, with the frame's moves as a tuple; it may
change settings, paint or call stop(). Ctrl-C stops the Run at the next frame and raises
KeyboardInterrupt; the World stays as the last frame left it. The exception (Ctrl-C's or the
callback's) carries the finished frames as `.result`.

Recording, as quorvale-cli's options do: `gif` writes an animated GIF of the world view (the
World at the start, every `gif_every`-th frame, the last frame; `gif_scale` 1 or 2 pixels a
cell, or "1/K": a pixel a K x K block of cells, the code most of them hold); `png_dir` gets frame-000000.png, ... every `png_every` frames (made when missing). The
pictures are closed whole, with the frames made so far, however the Run ends.)"));
        },
        py::arg("frames") = py::none(), py::arg("callback") = py::none(), py::kw_only());
    simulation
        .def("copy", &PySimulation::Copy,
            "A branch of the simulation: the same World, settings, frame number and random state. Run\n"
            "the same way, the original and the copy make the same Worlds.")
        .def("__copy__", &PySimulation::Copy)
        .def(
            "__deepcopy__", [](const PySimulation& sim, const py::object&) { return sim.Copy(); }, py::arg("memo"))
        .def(py::pickle([](const PySimulation& sim) { return sim.GetState(); }, [](py::tuple kept) { return PySimulation::FromState(kept); }))
        .def("step", &PySimulation::Step, "Runs one frame; returns its moves (cyan, magenta, yellow, silver, all).")
        .def("stop", &PySimulation::Stop, "Stops a Run at its next frame start, as the Stop button does.")
        .def("measures", &PySimulation::Measures, py::kw_only(), py::arg("by_color") = false, py::arg("measure_block") = py::none(),
            WithMeasures("The segregation measures of the World, of any side, under the simulation's settings:\n"
                         "{help}\n"
                         "and with by_color=True:\n"
                         "{help by color}"))
        .def("summary", &PySimulation::Summary,
            "The summary quorvale-cli --summary writes for the same Run, as a dict: the version, the\n"
            "settings (with the files read and their SHA-256), the seed, the frames since the start,\n"
            "how the last Run ended, the moves, the time, the measures. A World given as an array is\n"
            "recorded by the SHA-256 of the world file holding it. When the Runs cannot be made again\n"
            "from the start and the settings (the World was painted, a setting changed after the first\n"
            "frame, ...), \"not_replayable\" says why.")
        .def("save_summary", &PySimulation::SaveSummary, py::arg("path"),
            "Writes summary() to `path` as JSON, which `quorvale-cli --replay PATH` makes again (the same\n"
            "CSV as the Run's rows). A World given as an array is written beside it first, as the world\n"
            "file the summary names (`run.json` has `run.world.txt`; another name has .world.txt added).")
        .def("_repr_png_", &PySimulation::Png, "The world view as PNG bytes (how Jupyter shows a Simulation).")
        .def("__repr__", &PySimulation::Repr)
        .def("picture", &PySimulation::Picture,
            "The world view: a uint8 RGB array, 2 x 2 pixels a cell ((400, 400, 3) for the window's\n"
            "200 x 200 World), 1 pixel a cell above side 500.")
        .def("paint", &PySimulation::Paint, py::arg("x"), py::arg("y"), py::arg("code"), py::arg("size") = 1,
            "Paints as the mouse nib does: cell (x, y) (x the column, y the row) and the square of a\n"
            "nib of `size` (1..10) around it with cell code `code` (0 empty, 1 cyan, 2 magenta,\n"
            "3 yellow, 4 silver, 5 barrier).")
        .def("save", &PySimulation::Save, py::arg("path"), "Saves the World as a world file, as \"Save\" does.")
        .def("open", &PySimulation::Open, py::arg("path"),
            "Opens a world file, as \"Open\" does: the frame number goes back to 0; a file that holds\nno whole World changes nothing and raises.")
        .def("import_bitmap", &PySimulation::ImportBitmapFile, py::arg("path"),
            "Imports a BMP (at least side x side) as the color planes that rules 1 and 18 read.")
        .def("bitmap_to_world", &PySimulation::BitmapToWorld,
            "\"BMP to Screen\": white pixels become barriers, pure cyan, magenta and yellow ones agents.")
        .def_property(
            "world", [](py::object self) { return self.cast<const PySimulation&>().World(self); }, &PySimulation::SetWorld,
            "The World as a read-only uint8 array [row, column] of cell codes, without a copy (it\n"
            "follows the simulation), side x side. Assign an array of codes 0..5 of the same side to\n"
            "replace it.")
        .def_property("rule", &PySimulation::Rule, &PySimulation::SetRule, "The relocation rule, 0..19.")
        .def_property("preference", &PySimulation::Preference, &PySimulation::SetPreference, "The preference threshold, 0..16.")
        .def_property("mobility", &PySimulation::Mobility, &PySimulation::SetMobility,
            "The mobility item: 0 \"200\", 1 \"100\", 2 \"50\", 3 \"20\", 4 \"10\", 5 \"7\", 6 \"5\", 7 \"3\", 8 \"2\", 9 \"1\".")
        .def_property("shape", &PySimulation::Shape, &PySimulation::SetShape, "The neighborhood: \"moore\", \"tong\" or \"vonneumann\".")
        .def_property("apply_to", &PySimulation::ApplyTo, &PySimulation::SetApplyTo, "\"destination\" or \"home\".")
        .def_property("frames", &PySimulation::Frames, &PySimulation::SetFrames, "The frame limit run() uses when given none.")
        .def_property("model", &PySimulation::Model, &PySimulation::SetModel,
            "\"rules\" (the relocation rules) or \"schelling\" (the teaching model: unhappy agents move).")
        .def("agents", &PySimulation::Agents,
            "Every agent: id (its place in the list of agents, kept through its moves), row, column, color\n"
            "(its cell code), happy (under the model in force) and moves (how often it has moved in the\n"
            "schelling model's steps since the World was made): a pandas DataFrame, or a dict of arrays\n"
            "without pandas.")
        .def_property_readonly("seed", &PySimulation::Seed, "The seed of the random source.")
        .def_property_readonly("population", &PySimulation::Population, "The number of agents.")
        .def("_world_is_whole", &PySimulation::WorldIsWhole, "Whether the World's lists of cells agree with its cells (a recount, for tests).")
        .def_property_readonly("frame_number", &PySimulation::FrameNumber, "Frames since the last fill or open.")
        .def_property_readonly(
            "end", &PySimulation::End, "How the last Run ended: \"limit\", \"no-move\", \"stop\" or \"settled\"; None before the first.");

    // The lambdas capture a reference to the table's entry, not to a copy. That holds because the
    // table lives as long as the module's functions do.
    for (const SchellingSetting& setting : kSchellingSettings)
        simulation.def_property(
            setting.name, [&setting](const PySimulation& sim) { return sim.SchellingSettingValue(setting); },
            [&setting](PySimulation& sim, const py::object& value) { sim.SetSchellingSetting(setting, value); },
            (std::string(setting.help) + " Read by the schelling model; None when another setting is in its place.").c_str());

    m.def(
        "measures",
        [](const py::object& world, const py::object& rule, const py::object& preference, const py::object& shape, const py::object& applyTo,
            const py::object& byColor, const py::object& block, const py::object& model, const py::object& similarWanted,
            const py::object& alikeWanted, const py::object& similarMax, const py::object& radius, const py::object& edges) {
            // No side is asked for here, so the array decides its own.
            const WorldGrid grid = GridFromArray(world, "world");
            MeasureAsk ask;
            ask.settings.rule = SettingArgument(rule, kRuleSetting);
            ask.settings.preference = SettingArgument(preference, kPreferenceSetting);
            ask.settings.shape = NamedArgument(shape, kShapeSetting);
            ask.settings.applyTo = NamedArgument(applyTo, kApplyToSetting);
            const Settings defaults;
            // The teaching model's test reads the settings its happiness depends on.
            TakeModelArguments(ask.settings, model, { similarWanted, alikeWanted, similarMax, radius, edges, py::none(), py::none() },
                { ask.settings.rule != defaults.rule, ask.settings.preference != defaults.preference, false,
                    ask.settings.applyTo != defaults.applyTo });
            ask.choice = MeasuringArguments(byColor, block, py::none(), py::none(), {}).choice;
            SegregationMeasures measured;
            {
                py::gil_scoped_release release;
                // Declared outside the branch, since ask.world points into it until MeasureWorld
                // has returned. Only the teaching model needs a World with its lists, so the rules
                // model is spared the copy.
                std::optional<WorldCells> cells;
                if (ask.settings.model == ModelSchelling) {
                    cells.emplace(grid.Side());
                    cells->Assign(grid);
                    ask.world = &*cells;
                }
                measured = MeasureWorld(grid, ask);
            }
            return MeasuresDict(measured);
        },
        py::arg("world"), py::kw_only(), py::arg("rule") = Settings {}.rule, py::arg("preference") = Settings {}.preference,
        py::arg("shape") = kDefaultShape, py::arg("apply_to") = kDefaultApplyTo, py::arg("by_color") = false, py::arg("measure_block") = py::none(),
        py::arg("model") = py::none(), py::arg("similar_wanted") = py::none(), py::arg("alike_wanted") = py::none(),
        py::arg("similar_max") = py::none(), py::arg("radius") = py::none(), py::arg("edges") = py::none(),
        "The segregation measures of any square array of cell codes [row, column], side 16..16384 (a\n"
        "saved World, a map), as Simulation.measures() gives them under the same settings: `unhappy`\n"
        "tests each agent's cell under `rule`, `preference` and `shape` (an array has no color planes:\n"
        "rule 18's thresholds are 0); with model=\"schelling\", by that model's test under similar_wanted\n"
        "(or alike_wanted), similar_max, radius, shape and edges.");

    BindSweep(m);
}
