// The browser's view of the form: the page (form.js) sends each control's event here, where it
// goes to the same handler the window calls, and reads the model back to show it. A Run yields
// to the browser once per frame, where the window yields to Qt: the page's events that came
// meanwhile are handled there, in the order they came, on the Run's own stack, so a Stop, a
// changed setting or a nested Run behave as in the window. The yield is Asyncify's: the stack is
// saved, the browser runs its tasks and paints, the stack is restored.

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "form/Counts.h"
#include "form/Drawing.h"
#include "form/FormHandlers.h"
#include "core/Mobility.h"
#include "core/Rules.h"
#include "form/FormRun.h"
#include "form/FormSimulation.h"
#include "form/PlaneButtons.h"
#include "planes/BmpLayout.h"
#include "form/FillButtons.h"
#include "form/NibPainting.h"
#include "session/RunStart.h"
#include "session/SettingsSchema.h"
#include "experiments/Measures.h"
#include "form/OpenButton.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

// What the page asks for. The page numbers its events by kEventNames, which web_items gives it.
enum Event : int {
    EventRun = 0,
    EventStop,
    EventRunTo, // a: the item
    EventAlways, // a: 1 ticked
    EventNow,
    EventFillItem, // a: the item
    EventFillText, // the text: web_event_text
    EventFill,
    EventKill,
    EventSlider, // a: which (Sliders order), b: position
    EventSwatch, // a: Swatch
    EventMouseDown, // a, b: x, y in the world view
    EventMouseMove,
    EventMouseUp,
    EventStatsDoubleClick,
    EventRule, // a: the item, -1 for a text that names none
    EventMobility,
    EventApplyTo,
    EventShape, // a: ShapeButton
    EventCountAgents,
    EventOpenPressed, // the frame counter restarts before the file is chosen
    EventOpen, // the file: web_event_text ("" when the choice was cancelled)
    EventSave, // writes web_event_text's file, which the page then downloads
    EventImport, // the chosen file web_event_text names ("" when the choice was cancelled)
    EventRender,
    EventBmpToScreen,
    EventPaint, // the page's first paint: the form draws the world and clears the strip
};

// The events' names, in the order of their numbers.
constexpr const char* kEventNames[] = { "Run", "Stop", "RunTo", "Always", "Now", "FillItem", "FillText", "Fill", "Kill", "Slider", "Swatch",
    "MouseDown", "MouseMove", "MouseUp", "StatsDoubleClick", "Rule", "Mobility", "ApplyTo", "Shape", "CountAgents", "OpenPressed", "Open", "Save",
    "Import", "Render", "BmpToScreen", "Paint" };
static_assert(std::size(kEventNames) == EventPaint + 1, "a name for every event");

struct WebForm {
    FormSimulation sim;
    std::string eventText;
    std::string state;
    std::string message; // the last failure to show, "" when none
    LoadedBitmap bitmap;
    // The two pixel buffers as the canvas takes them, red, green, blue, alpha bytes; kept up to
    // date over the rectangles drawn.
    std::vector<std::uint32_t> canvas[2];
    int runDepth = 0;
    GivenStart addressStart; // the fills the address gave
    std::set<std::string> addressNames; // the settings the address gave, each by its one name
    // The fill that made the World shown (a Run's frames go on from it), and that a link can
    // make again; none once the World was painted, opened or taken from the planes.
    std::optional<Fill> shownFill;
    std::int64_t shownSeed = 0;
};

WebForm* form = nullptr;

// The bodies of EM_JS are JavaScript, which clang-format would take for C++.
// clang-format off
// The page's side of a yield: its events, taken one by one, and showing the model.
EM_JS(int, web_take_event, (int* a, int* b, char* text, int capacity), {
    const next = Module.quorvalePage.takeEvent();
    if (!next) return -1;
    HEAP32[a >> 2] = next.a | 0;
    HEAP32[b >> 2] = next.b | 0;
    stringToUTF8(next.text === undefined ? "" : next.text, text, capacity);
    return next.kind;
});
EM_JS(void, web_show_model, (), { Module.quorvalePage.showModel(); });
// A message channel wakes the Run as soon as the browser has run its waiting tasks, with none of
// the four milliseconds a chain of timers would cost every frame.
EM_ASYNC_JS(void, web_yield, (), { await Module.quorvalePage.nextTask(); });
// Whether the browser is given its turn at this yield (see Yield).
EM_JS(int, web_turn_due, (), { return Module.quorvalePage.turnDue() ? 1 : 0; });
// clang-format on

Slider* SliderAt(int which)
{
    FormModel& f = form->sim.Form;
    Slider* sliders[] = { &f.TrackBarPreference, &f.TrackBarCyanPop, &f.TrackBarMagentaPop, &f.TrackBarYellowPop, &f.TrackBarSilverPop,
        &f.TrackBarEmptyPop, &f.TrackBarNib };
    return which >= 0 && which < int(std::size(sliders)) ? sliders[which] : nullptr;
}

void Report(const FileError& error)
{
    if (error) form->message = *error;
}

// A file the user chose reaches the module as "K/NAME": its bytes in a folder of its own, so that
// files chosen one after another never meet. `use` gets NAME, the name the user knows, with the
// folder as the working one; the copy is removed afterwards, whatever became of it.
template <typename Use> void WithChosenFile(const std::string& chosen, Use&& use)
{
    const std::size_t slash = chosen.find('/');
    if (slash == std::string::npos) {
        use(chosen);
        return;
    }
    const std::string folder = "/files/" + chosen.substr(0, slash), name = chosen.substr(slash + 1);
    const bool entered = chdir(folder.c_str()) == 0;
    use(name);
    if (!entered) return;
    unlink(name.c_str());
    [[maybe_unused]] const int back = chdir("/files");
    rmdir(folder.c_str());
}

void Dispatch(int kind, int a, int b);

// The Run's yield: show the model, let the browser run its tasks and paint, then handle the
// page's events that came meanwhile, each followed by showing the model, as the window does.
// The browser hands over its events only when it has its turn, so a yield with no turn handles
// what a window's would with nothing pending. The turn comes when the user's input waits, and
// otherwise once per picture the screen shows: every event is still handled between two frames,
// and each yield of a Run no longer costs the browser's round trip.
void Yield()
{
    if (!web_turn_due()) return;
    MeasurePanelNow(form->sim);
    web_show_model();
    web_yield();
    int a = 0, b = 0;
    static char text[4096];
    for (int kind; (kind = web_take_event(&a, &b, text, int(sizeof text))) >= 0;) {
        form->eventText = text;
        Dispatch(kind, a, b);
        web_show_model();
    }
}

// The fill the Fill button would make now: from the sliders, or the preset chosen (none for a
// text that names no preset, which fills nothing).
std::optional<Fill> PendingFill(const FormSimulation& sim)
{
    const FormModel& f = sim.Form;
    if (sim.FillFromTrackBars)
        return PercentFill { { f.TrackBarCyanPop.Position, f.TrackBarMagentaPop.Position, f.TrackBarYellowPop.Position,
            f.TrackBarSilverPop.Position } };
    if (f.ComboBoxFill.ItemIndex >= 0 && f.ComboBoxFill.ItemIndex < kPresetCount) return PresetFill { f.ComboBoxFill.ItemIndex };
    return std::nullopt;
}

// Fills as the Fill button or the first showing does, and keeps what a link needs to make the
// World again; a refused fill (TOO MANY) or a text that names no preset leaves the World, and
// so what the link makes, as they were.
template <typename Handler> void FillAndKeep(Handler&& handler)
{
    FormSimulation& sim = form->sim;
    const std::optional<Fill> fill = PendingFill(sim);
    handler(sim);
    if (fill && !sim.Form.LabelErrorRVisible) {
        form->shownFill = fill;
        form->shownSeed = sim.LastSeed;
    }
}

void Dispatch(int kind, int a, int b)
{
    FormSimulation& sim = form->sim;
    FormModel& f = sim.Form;
    // What makes a World other than a fill's: no link can make it again.
    switch (kind) {
    case EventMouseDown:
    case EventBmpToScreen: form->shownFill.reset(); break;
    default: break;
    }
    switch (kind) {
    case EventRun:
        ++form->runDepth;
        if (!ButtonRunRandomCellClick(sim)) Report(std::string(kTooManyRuns));
        --form->runDepth;
        break;
    case EventStop: ButtonStopClick(sim); break;
    case EventRunTo: SelectRunTo(sim, a); break;
    case EventAlways: f.CheckBoxRenderEveryMove = a != 0; break;
    case EventNow: ButtonRenderWorldClick(sim); break;
    case EventFillItem:
        if (a >= 0 && a < kPresetCount) {
            f.ComboBoxFill = { a, kFillPresetItems[a] };
            ComboBoxFillChange(sim);
        }
        break;
    case EventFillText: {
        int index = -1;
        for (int k = 0; k < kPresetCount; ++k)
            if (form->eventText == kFillPresetItems[k]) index = k;
        f.ComboBoxFill = { index, form->eventText };
        ComboBoxFillChange(sim);
        break;
    }
    case EventFill: FillAndKeep(ButtonFillWorldClick); break;
    case EventKill:
        ButtonEmptyWorldClick(sim);
        // An empty World is a fill with no agents, whatever the seed.
        form->shownFill = PercentFill { { 0, 0, 0, 0 } };
        break;
    case EventSlider:
        if (Slider* slider = SliderAt(a)) MoveSlider(sim, *slider, b);
        break;
    case EventSwatch:
        if (a >= 0 && a <= int(Swatch::White)) ShapeMouseUp(sim, Swatch(a));
        break;
    case EventMouseDown: PaintBoxMouseDown(sim, a, b); break;
    case EventMouseMove: PaintBoxMouseMove(sim, a, b); break;
    case EventMouseUp: PaintBoxMouseUp(sim); break;
    case EventStatsDoubleClick: PaintBoxStatsDblClick(sim); break;
    case EventRule: f.ComboBoxRulesIndex = a; break;
    case EventMobility: f.RadioGroup1Index = a; break;
    case EventApplyTo: f.RadioGroupApplyToIndex = a; break;
    case EventShape: {
        constexpr void (*clicks[])(FormSimulation&) = { SpeedButtonMooreClick, SpeedButtonTongClick, SpeedButtonVonNeumannClick };
        if (a >= 0 && a < 3) clicks[a](sim);
        break;
    }
    case EventCountAgents: ButtonCountAgentsClick(sim); break;
    case EventOpenPressed: ResetFrameNumber(sim); break;
    case EventOpen:
        if (form->eventText.empty()) Report(OpenWorld(sim, std::nullopt));
        else
            WithChosenFile(form->eventText, [&](const std::string& name) {
                const FileError error = OpenWorld(sim, name);
                if (!error) form->shownFill.reset();
                Report(error);
            });
        break;
    case EventSave: Report(SaveWorld(sim.State.World, form->eventText)); break;
    case EventImport:
        // A cancelled choice keeps what was loaded; a refused one too.
        if (form->eventText.empty()) Report(ImportBitmap(sim, form->bitmap, std::nullopt));
        else WithChosenFile(form->eventText, [&](const std::string& name) { Report(ImportBitmap(sim, form->bitmap, name)); });
        break;
    case EventRender: Report(RenderLoadedBitmap(sim, form->bitmap)); break;
    case EventBmpToScreen: PlanesToWorld(sim); break;
    case EventPaint: FormPaint(sim); break;
    default: break;
    }
}

void AppendText(std::string& out, const char* key, const std::string& text, unsigned long writes)
{
    out += '"';
    out += key;
    out += "\":{\"text\":\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    out += "\",\"writes\":" + std::to_string(writes) + "},";
}

void AppendNumber(std::string& out, const char* key, long long value)
{
    out += '"';
    out += key;
    out += "\":" + std::to_string(value) + ',';
}

void AppendName(std::string& out, const char* key, const char* name)
{
    out += '"';
    out += key;
    out += "\":\"";
    out += name;
    out += "\",";
}

// An address's setting, taken into the form as its control would take it; what is wrong with
// the value, or "" when it was taken. `shown` is the value as the address gave it.
std::string TakeSetting(const std::string& name, const std::string& value)
{
    FormSimulation& sim = form->sim;
    FormModel& f = sim.Form;
    const std::string shown = CutShort(value, 40);
    const auto number = [&](std::int64_t min, std::int64_t max, std::int64_t& out) -> std::string {
        const auto parsed = ParseWholeNumber(value, min, max);
        if (const auto* problem = std::get_if<std::string>(&parsed)) return *problem;
        out = std::get<std::int64_t>(parsed);
        return {};
    };
    std::int64_t k = 0;
    std::string problem;
    const std::string_view ours[] = { kSeedSetting.name, kPresetSetting.name, kPercentSetting.name, kRuleSetting.name, kPreferenceSetting.name,
        kMobilitySetting.name, kShapeSetting.name, kApplyToSetting.name, kFramesSetting.name };
    const std::string oneName = name == "apply" ? std::string(kApplyToSetting.name) : name;
    if (std::find(std::begin(ours), std::end(ours), oneName) == std::end(ours))
        return {}; // another page's, or another tool's: not this page's to refuse
    // A setting named twice would otherwise take its last value without a word.
    if (!form->addressNames.insert(oneName).second) return "given twice; the first is used";
    // An empty value gives nothing: the setting keeps its default without a word.
    if (value.empty()) return {};
    // A control character (%00 and the like) is no part of any setting's value.
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return "holds a control character, which no setting has; the default is used";
    if (name == "seed") {
        if (!(problem = number(kSeedSetting.min, kSeedSetting.max, k)).empty())
            return "not a seed (a whole number 0..9223372036854775807); the clock's seed is used";
        sim.CalendarSeconds = [k] { return k; };
    } else if (name == "rule") {
        if ((problem = number(kRuleSetting.min, kRuleSetting.max, k)).empty()) f.ComboBoxRulesIndex = int(k);
    } else if (name == "preference") {
        if ((problem = number(kPreferenceSetting.min, kPreferenceSetting.max, k)).empty()) MoveSlider(sim, f.TrackBarPreference, int(k));
    } else if (name == "mobility") {
        if ((problem = number(kMobilitySetting.min, kMobilitySetting.max, k)).empty()) f.RadioGroup1Index = int(k);
    } else if (name == "shape" || name == kApplyToSetting.name || name == "apply") {
        // "apply" is how the page's first links said apply_to, every other door's name for it.
        const NamedSetting& setting = name == "shape" ? kShapeSetting : kApplyToSetting;
        const auto index = IndexOfName(setting, value);
        if (const auto* none = std::get_if<std::string>(&index)) problem = *none;
        else if (name != "shape") f.RadioGroupApplyToIndex = std::get<int>(index);
        else if (std::get<int>(index) != f.ShapeButtonDown) {
            // A click on the latched button would let it up: the address names the shape, not
            // a click.
            constexpr void (*clicks[])(FormSimulation&) = { SpeedButtonMooreClick, SpeedButtonTongClick, SpeedButtonVonNeumannClick };
            clicks[std::get<int>(index)](sim);
        }
    } else if (name == "frames") {
        std::string items;
        for (std::size_t i = 0; i < std::size(kRunToFrames); ++i) {
            items += (i ? ", " : "") + std::to_string(kRunToFrames[i]);
            if (value == std::to_string(kRunToFrames[i])) SelectRunTo(sim, int(i));
        }
        if (std::to_string(kRunToFrames[std::size_t(f.RadioGroupRunToIndex)]) != value) problem = Quoted(shown) + " is none of " + items;
    } else if (name == "preset" || name == "percent") {
        // The address's fills go together as every door's starts do: one at most.
        std::optional<Fill> fill;
        if (name == "preset") {
            if ((problem = number(kPresetSetting.min, kPresetSetting.max, k)).empty()) fill = PresetFill { int(k) };
        } else {
            const auto shares = ReadShares(value);
            if (const auto* p = std::get_if<std::string>(&shares)) problem = *p;
            else fill = PercentFill { std::get<std::array<int, 4>>(shares) };
        }
        if (!fill) return problem + "; the default is used";
        GivenStart given = form->addressStart;
        given.fills.emplace_back("?" + name + "=", *fill);
        const auto parts = StartFrom(given);
        if (std::holds_alternative<std::string>(parts)) return "excludes " + form->addressStart.fills[0].first + ", which is used";
        form->addressStart = given;
        std::visit(Overloaded {
                       [&](const PresetFill& p) { SelectFillPreset(sim, p.preset); },
                       [&](const PercentFill& p) { SetFillPercentages(sim, p.shares[0], p.shares[1], p.shares[2], p.shares[3]); },
                   },
            *fill);
    }
    return problem.empty() ? std::string() : problem + "; the default is used";
}

} // namespace
} // namespace quorvale

using namespace quorvale;

extern "C" {

// Makes the model, its controls at the window's start-up values, the World not yet filled: the
// address's settings come first (web_setting), then the first fill (web_first_fill).
EMSCRIPTEN_KEEPALIVE void web_start()
{
    // Emscripten starts with a umask of 0777, which would make every saved file unreadable.
    umask(022);
    form = new WebForm();
    // The Run's yield is this function's only lambda: the page's build names it to Asyncify.
    form->sim.ProcessMessages = [] { Yield(); };
}

// One setting of the page's address (?seed=, ?preset= or ?percent=, ?rule=, ?preference=,
// ?mobility=, ?shape=, ?apply_to= (or ?apply=, as the first links said), ?frames=), as its control would take it: seed and the fill's
// settings as quorvale-cli's options take them, so that the first fill is the CLI's World for
// them. A value that is none is said in a message (the setting keeps its default); the message,
// or "", is returned too. Names of no setting are left to whoever put them there. `value` is
// decoded, `length` bytes that may hold a NUL; `shown` is the value as the address spells it.
EMSCRIPTEN_KEEPALIVE const char* web_setting(const char* name, const char* value, int length, const char* shown)
{
    static std::string said;
    const std::string problem = TakeSetting(name, std::string(value, std::size_t(std::max(length, 0))));
    said = problem.empty() ? problem : "?" + std::string(name) + "=" + CutShort(shown, 40) + ": " + problem;
    if (!said.empty()) form->message += (form->message.empty() ? "" : "\n") + said;
    return said.c_str();
}

// 1 when a bitmap's first bytes, its headers and color table all there, are refused already: the
// page then sends those alone and never reads the rest, which the refusal would not look at.
EMSCRIPTEN_KEEPALIVE int web_bitmap_head_refused(const char* bytes, int length)
{
    return std::holds_alternative<std::string>(ReadBmpLayout(std::string_view(bytes, std::size_t(std::max(length, 0))))) ? 1 : 0;
}

// Fills the World, as the window's first showing does, and starts the measures panel from it.
EMSCRIPTEN_KEEPALIVE void web_first_fill() { FillAndKeep(FormShowFill); }

// A short Run of a scratch World, never shown: the browser compiles the module's code quickly
// and optimises only what has run a while, and a Run's loop is entered once and kept, so the
// user's first Run would run most of its frames unoptimised. The page calls this once it shows.
EMSCRIPTEN_KEEPALIVE void web_warm_up()
{
    auto scratch = std::make_unique<FormSimulation>();
    scratch->CalendarSeconds = [] { return std::int64_t(0); };
    FillWorld(*scratch);
    for (const bool always : { true, false }) {
        scratch->FrameLimit = 12;
        scratch->Form.CheckBoxRenderEveryMove = always;
        RunFrames(*scratch);
    }
}

// One event of the page, handled at once (the page queues its events while a Run is under way,
// and the Run's yields take them).
EMSCRIPTEN_KEEPALIVE void web_event(int kind, int a, int b)
{
    Dispatch(kind, a, b);
    web_show_model();
}

// The text that goes with the next EventFillText, EventOpen, EventSave or EventImport.
EMSCRIPTEN_KEEPALIVE void web_set_event_text(const char* text) { form->eventText = text; }

// The model's control values and texts, as JSON.
EMSCRIPTEN_KEEPALIVE const char* web_state()
{
    const FormModel& f = form->sim.Form;
    std::string& s = form->state;
    s = "{";
    AppendText(s, "EditFrame", f.EditFrame.Text(), f.EditFrame.Writes());
    AppendText(s, "EditPopulation", f.EditPopulation.Text(), f.EditPopulation.Writes());
    AppendText(s, "EditDestinationNeighbors", f.EditDestinationNeighbors.Text(), f.EditDestinationNeighbors.Writes());
    AppendText(s, "EditNeighborhood", std::to_string(f.EditNeighborhood), f.EditNeighborhoodWrites);
    AppendText(s, "EditCyanMoves", f.EditCyanMoves.Text(), f.EditCyanMoves.Writes());
    AppendText(s, "EditMagentaMoves", f.EditMagentaMoves.Text(), f.EditMagentaMoves.Writes());
    AppendText(s, "EditYellowMoves", f.EditYellowMoves.Text(), f.EditYellowMoves.Writes());
    AppendText(s, "EditSilverMoves", f.EditSilverMoves.Text(), f.EditSilverMoves.Writes());
    AppendText(s, "EditAllMoves", f.EditAllMoves.Text(), f.EditAllMoves.Writes());
    AppendText(s, "EditNib", f.EditNib.Text(), f.EditNib.Writes());
    AppendText(s, "ComboBoxFillText", f.ComboBoxFill.Text, 0);
    AppendText(s, "GroupBoxTotalNumbers", f.GroupBoxTotalNumbers, 0);
    AppendNumber(s, "ComboBoxFill", f.ComboBoxFill.ItemIndex);
    AppendNumber(s, "ComboBoxRules", f.ComboBoxRulesIndex);
    AppendNumber(s, "TrackBarPreference", f.TrackBarPreference.Position);
    AppendNumber(s, "TrackBarCyanPop", f.TrackBarCyanPop.Position);
    AppendNumber(s, "TrackBarMagentaPop", f.TrackBarMagentaPop.Position);
    AppendNumber(s, "TrackBarYellowPop", f.TrackBarYellowPop.Position);
    AppendNumber(s, "TrackBarSilverPop", f.TrackBarSilverPop.Position);
    AppendNumber(s, "TrackBarEmptyPop", f.TrackBarEmptyPop.Position);
    AppendNumber(s, "TrackBarNib", f.TrackBarNib.Position);
    AppendNumber(s, "RadioGroupRunTo", f.RadioGroupRunToIndex);
    AppendNumber(s, "RadioGroup1", f.RadioGroup1Index);
    AppendNumber(s, "RadioGroupApplyTo", f.RadioGroupApplyToIndex);
    AppendNumber(s, "CheckBoxRenderEveryMove", f.CheckBoxRenderEveryMove);
    AppendNumber(s, "ShapeButtonDown", f.ShapeButtonDown);
    AppendNumber(s, "LabelErrorRVisible", f.LabelErrorRVisible);
    AppendNumber(s, "LabelErrorYVisible", f.LabelErrorYVisible);
    AppendNumber(s, "EditNibColor", f.EditNibColor & 0xFFFFFF);
    AppendNumber(s, "EditNibFontColor", f.EditNibFontColor & 0xFFFFFF);
    AppendNumber(s, "ShapeDrawColor", f.ShapeDrawColor & 0xFFFFFF);
    AppendNumber(s, "WorldFrameDrawn", f.WorldFrameDrawn);
    AppendNumber(s, "FrameNumber", form->sim.State.FrameNumber);
    AppendNumber(s, "Running", form->runDepth);
    s.back() = '}';
    return s.c_str();
}

// The measures panel's points: how many, and where their numbers lie (four a point); and how many
// times the panel was cleared, so that the page knows when to start its plot again.
EMSCRIPTEN_KEEPALIVE int web_series_points() { return int(form->sim.Panel.Count()); }
EMSCRIPTEN_KEEPALIVE const double* web_series() { return form->sim.Panel.Points().data(); }
EMSCRIPTEN_KEEPALIVE int web_series_cleared() { return form->sim.Panel.Cleared(); }
// The panel's numbers a point, by name ("frame,similar,unhappy,moved"), and its text.
EMSCRIPTEN_KEEPALIVE const char* web_series_columns()
{
    static std::string columns;
    columns.clear();
    for (const std::string& name : MeasuresPanel::Columns()) columns += (columns.empty() ? "" : ",") + name;
    return columns.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* web_series_text()
{
    static std::string text;
    text = form->sim.Panel.Text();
    return text.c_str();
}

// Every measure of the World now, under the settings the controls show, as JSON: the numbers
// quorvale.measures gives for the same World and settings.
EMSCRIPTEN_KEEPALIVE const char* web_measures()
{
    static std::string json;
    MeasureScratch scratch;
    const SegregationMeasures m = MeasureState(form->sim.State, FormSettings(form->sim), {}, scratch);
    json = "{";
    ForEachMeasure(m, [&](const char* name, auto value) { json += "\"" + std::string(name) + "\":" + ExactText(double(value)) + ","; });
    json.back() = '}';
    return json.c_str();
}

// The settings as quorvale-cli's summary records them: rule, preference, mobility, shape,
// apply_to, frames, the fill (preset, or percent), and the seed of the last fill (as text). A rule
// or a preset the controls name none of (a typed text) is left out.
EMSCRIPTEN_KEEPALIVE const char* web_settings()
{
    static std::string json;
    const FormSimulation& sim = form->sim;
    const Settings s = FormSettings(sim);
    json = "{";
    if (s.rule >= kRuleSetting.min && s.rule <= kRuleSetting.max) AppendNumber(json, kRuleSetting.name, s.rule);
    AppendNumber(json, kPreferenceSetting.name, s.preference);
    AppendNumber(json, kMobilitySetting.name, s.mobility);
    AppendName(json, kShapeSetting.name, kShapeNames[std::size_t(s.shape)]);
    AppendName(json, kApplyToSetting.name, kApplyToNames[std::size_t(s.applyTo)]);
    AppendNumber(json, kFramesSetting.name, s.frames);
    // The fill of the World shown, which the address makes again; none for a painted or opened
    // World, which no address makes.
    if (form->shownFill) {
        std::visit(Overloaded {
                       [&](const PresetFill& p) { AppendNumber(json, kPresetSetting.name, p.preset); },
                       [&](const PercentFill& p) {
                           json += "\"percent\":[" + std::to_string(p.shares[0]) + "," + std::to_string(p.shares[1]) + ","
                               + std::to_string(p.shares[2]) + "," + std::to_string(p.shares[3]) + "],";
                       },
                   },
            *form->shownFill);
    } else {
        AppendNumber(json, "linkable", 0);
    }
    // The seed of that fill, as its text: past 2^53 a JavaScript number would round it.
    AppendName(json, kSeedSetting.name, std::to_string(form->shownFill ? form->shownSeed : sim.LastSeed).c_str());
    json.back() = '}';
    return json.c_str();
}

// 1 when the World's lists agree with its cells (a recount, for the tests), else 0.
EMSCRIPTEN_KEEPALIVE int web_world_is_whole() { return form->sim.State.World.FollowersMatchCells() ? 1 : 0; }

// The failure a handler reported since the last call, to show in a message box; "" for none.
EMSCRIPTEN_KEEPALIVE const char* web_take_message()
{
    static std::string message;
    message = form->message;
    form->message.clear();
    return message.c_str();
}

// The items of the lists (the fill presets, the rules and the mobility radii, as the settings
// schema gives them) and the events' numbers, as JSON.
EMSCRIPTEN_KEEPALIVE const char* web_items()
{
    static std::string json;
    const auto list = [](const char* key, const auto& items) {
        std::string out = std::string("\"") + key + "\":[";
        for (const char* item : items) {
            out += '"';
            for (const char* c = item; *c; ++c) {
                if (*c == '"' || *c == '\\') out += '\\';
                out += *c;
            }
            out += "\",";
        }
        out.back() = ']';
        return out;
    };
    json = "{" + list("fill", kPresetSetting.items) + "," + list("rules", kRuleSetting.items) + "," + list("mobility", kMobilitySetting.items) + ","
        + list("events", kEventNames) + "}";
    return json.c_str();
}

// The rectangle of a buffer drawn since the last call (all of it when `whole`), as left, top,
// right, bottom in `rect`, copied into the canvas pixels (web_canvas_pixels).
EMSCRIPTEN_KEEPALIVE void web_take_dirty(int which, int* rect, int whole)
{
    PixelBuffer& buffer = which == 0 ? form->sim.Form.PaintBox : form->sim.Form.PaintBoxStats;
    PixelRect r = buffer.TakeDirty();
    if (whole) r = { 0, 0, buffer.Width(), buffer.Height() };
    auto& out = form->canvas[which];
    out.resize(std::size_t(buffer.Width()) * std::size_t(buffer.Height()));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const Rgb p = buffer.Pixel(x, y); // 0xAARRGGBB
            out[std::size_t(y) * std::size_t(buffer.Width()) + std::size_t(x)]
                = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
}

// A buffer's pixels as the canvas takes them: red, green, blue and alpha bytes.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* web_canvas_pixels(int which) { return form->canvas[which].data(); }

// The World's cells, column by column (tests compare them with the desktop's).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_world()
{
    static WorldGrid grid;
    grid = form->sim.State.World.Grid();
    return grid.data();
}

// The three color planes, red, green, blue, each row by row (tests compare them).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_planes()
{
    static std::vector<std::uint8_t> planes;
    const FormSimulation& sim = form->sim;
    planes.resize(std::size_t(3 * kCellCount));
    for (int y = 0; y < kWorldSide; ++y)
        for (int x = 0; x < kWorldSide; ++x) {
            const auto at = std::size_t(CellIndex(x, y));
            planes[std::size_t(y * kWorldSide + x)] = sim.State.PlaneRed[at];
            planes[std::size_t(kCellCount + y * kWorldSide + x)] = sim.State.PlaneGreen[at];
            planes[std::size_t(2 * kCellCount + y * kWorldSide + x)] = sim.State.PlaneBlue[at];
        }
    return planes.data();
}

} // extern "C"
