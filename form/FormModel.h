#pragma once
// The controls of the main window that the logic reads back or writes, as plain data. The Qt
// window shows this model and sends the user's changes through the same handlers; the headless
// runner and the tests use it without any window.

#include <array>
#include <ostream>
#include <string>

#include "core/Colors.h"
#include "core/Grid.h"
#include "core/PixelBuffer.h"
#include "core/WorldView.h"

namespace quorvale {

// Which handler a slider's change event calls.
enum class SliderEvent {
    Preference, // TrackBarPreferenceChange
    PopulationMode, // the five population sliders: switch to percentage fills
    NibSize, // TrackBarNibChange
};

// A slider raises its change event only when its position really changes, whoever moves it;
// MoveSlider (FormHandlers.h) is the one place that moves a slider.
struct Slider {
    int Min = 0;
    int Max = 0;
    int Position = 0;
    SliderEvent Event = SliderEvent::PopulationMode;
};

// The text of an edit box as the program writes it. Every write counts, also one of the text
// already there: a window shows each write, so it replaces what the user typed at the next write
// and not before.
class EditText {
public:
    EditText() = default;
    EditText(std::string text)
        : text_(std::move(text))
    {
    }
    EditText& operator=(std::string text)
    {
        text_ = std::move(text);
        ++writes_;
        return *this;
    }
    const std::string& Text() const { return text_; }
    unsigned long Writes() const { return writes_; }

    friend bool operator==(const EditText& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const EditText& a, const char* b) { return a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const EditText& t) { return out << t.text_; }

private:
    std::string text_;
    unsigned long writes_ = 0;
};

struct ComboBox {
    int ItemIndex = 0; // -1 when the edited text matches no item
    std::string Text;
};

// The three neighborhood speed buttons form one group in which all may be up.
enum ShapeButton { ShapeButtonNone = -1, ShapeButtonMoore = 0, ShapeButtonTong = 1, ShapeButtonVonNeumann = 2 };

inline constexpr int kStatsWidth = 401;
inline constexpr int kStatsHeight = 121;
inline constexpr Rgb kFormColor = MakeRgb(228, 214, 192);

struct FormModel {
    // Read by the Run at every frame start.
    Slider TrackBarPreference { 0, 16, 3, SliderEvent::Preference };
    int ComboBoxRulesIndex = 0;
    int RadioGroup1Index = 0; // " Mobility "
    int RadioGroupApplyToIndex = 0;
    int RadioGroupRunToIndex = 5; // "5k"

    // The neighborhood shape as the read-only edit shows it ("0", "1" or "2"); kept as the
    // number because every move attempt reads it.
    int EditNeighborhood = 0;
    unsigned long EditNeighborhoodWrites = 0;
    ShapeButton ShapeButtonDown = ShapeButtonMoore;

    bool CheckBoxRenderEveryMove = true; // "Always"

    // Population and nib controls.
    ComboBox ComboBoxFill { 0, "C1:M1:Y1:E1" };
    Slider TrackBarCyanPop { 0, 100, 0, SliderEvent::PopulationMode };
    Slider TrackBarMagentaPop { 0, 100, 0, SliderEvent::PopulationMode };
    Slider TrackBarYellowPop { 0, 100, 0, SliderEvent::PopulationMode };
    Slider TrackBarSilverPop { 0, 100, 0, SliderEvent::PopulationMode };
    Slider TrackBarEmptyPop { 0, 100, 0, SliderEvent::PopulationMode };
    Slider TrackBarNib { 1, 10, 1, SliderEvent::NibSize };
    bool LabelErrorRVisible = false;
    bool LabelErrorYVisible = false;
    EditText EditNib { " 1" };
    Rgb EditNibColor = clWhite;
    Rgb EditNibFontColor = clBlack;
    Rgb ShapeDrawColor = clWhite;

    // Texts the logic writes.
    EditText EditFrame { "0" };
    EditText EditPopulation;
    EditText EditDestinationNeighbors { "3" };
    EditText EditCyanMoves;
    EditText EditMagentaMoves;
    EditText EditYellowMoves;
    EditText EditSilverMoves;
    EditText EditAllMoves;
    std::string GroupBoxTotalNumbers = " Moves per Frame   ";

    // The world view and the statistics strip, and whether the black frame around the view
    // has been drawn on the form.
    PixelBuffer PaintBox { kWorldViewSize, kWorldViewSize, kFormColor };
    // The strip is the form's color until it is first cleared; its last row stays so.
    PixelBuffer PaintBoxStats { kStatsWidth, kStatsHeight, kFormColor };
    bool WorldFrameDrawn = false;
};

} // namespace quorvale
