// Building the controls of the main window at their designed places, texts and defaults.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>

#include "FormLook.h"
#include "GroupBox.h"
#include "MeasuresView.h"
#include "PixelView.h"
#include "RadioGroup.h"
#include "ShapeGlyphs.h"
#include "ShapeSwatch.h"
#include "SpeedButton.h"
#include "TForm1.h"
#include "TrackBar.h"
#include "core/Mobility.h"
#include "core/Rules.h"
#include "form/FormSimulation.h"
#include "form/FillButtons.h"

namespace quorvale {
namespace {

// Starts from a copy of the widget's current palette, so the other roles keep their colors. Giving
// no color group sets the role for active, inactive and disabled alike, and the widget looks the
// same in each state.
void SetColors(QWidget* widget, QPalette::ColorRole role, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// A plain child widget leaves its background to its parent, so the Window color shows only once
// auto-fill is on. Both steps are needed: the color alone would change nothing visible on a widget
// that does not paint its own background.
void SetGroupColor(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    SetColors(widget, QPalette::Window, kGroupQColor);
}

} // namespace

// The parent owns the box, and `place` is relative to that parent. With `groupColor` false the box
// gets no fill of its own, as for the boxes nested in the Rules group, and the color behind it
// shows through.
QGroupBox* TForm1::NewGroupBox(const char* name, const QString& caption, QWidget* parent, QRect place, bool groupColor, int tab)
{
    auto* box = new GroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    if (groupColor) SetGroupColor(box);
    Tab(box, tab);
    return box;
}

QPushButton* TForm1::NewButton(const char* name, const QString& caption, QWidget* parent, QRect place, int tab)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    Tab(button, tab);
    return button;
}

// A read-only edit still gets a tab number and a place in the tab chain: its text cannot be typed
// over, but it can take focus and be copied from.
QLineEdit* TForm1::NewEdit(const char* name, const QString& text, QWidget* parent, QRect place, bool readOnly, int tab)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    edit->setReadOnly(readOnly);
    edit->setTextMargins(0, 0, 0, 0);
    Tab(edit, tab);
    return edit;
}

// Takes a point and no size: adjustSize() measures the caption in the font inherited from the
// window, which is why that font must be set before any label is made. No tab number is noted, so
// labels stay out of the chain.
QLabel* TForm1::NewLabel(const char* name, const QString& caption, QWidget* parent, QPoint place)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(place);
    label->adjustSize();
    return label;
}

// Copies range and position from the model once; later changes reach the widget through
// ShowModel(). The object is a TrackBar, for its keys, though callers see a QSlider.
QSlider* TForm1::NewSlider(const char* name, QWidget* parent, QRect place, const Slider& model, int tickEvery, int tab)
{
    auto* slider = new TrackBar(parent);
    slider->setObjectName(name);
    slider->setGeometry(place);
    // The range goes before the value. A new QSlider spans 0 to 99, so a position of 150 set first
    // would be clamped to 99 and stay there after the range grew.
    slider->setRange(model.Min, model.Max);
    slider->setValue(model.Position);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(tickEvery);
    slider->setSingleStep(1);
    slider->setPageStep(2);
    Tab(slider, tab);
    return slider;
}

ShapeSwatch* TForm1::NewSwatch(const char* name, QColor color, QWidget* parent, QRect place)
{
    auto* swatch = new ShapeSwatch(color, parent);
    swatch->setObjectName(name);
    swatch->setGeometry(place);
    return swatch;
}

// Files the widget under its parent, so the parent must be set already. Nothing is ordered here:
// the numbers count only among siblings and are sorted when the chain is built.
void TForm1::Tab(QWidget* widget, int index) { tabs_[widget->parentWidget()].push_back({ index, widget }); }

// Walks the registered controls depth first and appends them in tab order. In the Control group
// Run (0) and Stop (1) come first, then GroupBox3 (2) is replaced by its check box and its Now
// button, then follow the run-to items (3), EditFrame (4), Open (5) and Save (6).
void TForm1::AppendTabStops(QWidget* parent, std::vector<QWidget*>& chain)
{
    auto& children = tabs_[parent];
    // Equal tab numbers keep the order in which the controls were made, because the sort is
    // stable.
    std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, child] : children) {
        if (auto* group = qobject_cast<RadioGroup*>(child)) {
            // One stop for the group: its checked item is the one that takes Tab.
            for (int i = 0; i < group->count(); ++i) chain.push_back(group->item(i));
        } else if (tabs_.count(child)) {
            // A box with registered children is not a stop itself; its children stand in its
            // place. The reference `children` stays good through the recursion, since a std::map
            // does not move its elements.
            AppendTabStops(child, chain);
        } else {
            chain.push_back(child);
        }
    }
}

void TForm1::ApplyTabOrder()
{
    // Each parent's controls in the order of their tab numbers, a group's controls where the
    // group stands among its parent's.
    std::vector<QWidget*> chain;
    // Top-level numbers put Rules (0) first, then Initial Population (1), Control (2) and Total
    // Numbers (3), so the chain begins with ComboBoxRules, which has number 0 in its group.
    AppendTabStops(this, chain);
    // setTabOrder() puts its second widget right after its first, so the pairs must be linked from
    // front to back. A chain of one widget or none makes no call.
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    firstTabStop_ = chain.empty() ? nullptr : chain.front();
}

// Builds from the outside in: window look, views, the four group boxes, then their contents. The
// tab order comes after every control has registered, and WireEvents() last, so the starting
// values set while building raise no handlers. The simulation is held by reference and must
// outlive the window.
TForm1::TForm1(FormSimulation& sim, QWidget* parent)
    : QWidget(parent)
    , sim_(sim)
{
    setObjectName("Form1");
    setWindowTitle("Quorvale - April 2008 - version 14");
    // Children inherit this font, so it is set before any of them exists; labels made earlier
    // would have been sized for another one.
    setFont(FormFont());
    setAutoFillBackground(true);
    SetColors(this, QPalette::Window, kFormQColor);
    move(100, 50);
    resize(887, 566);

    FormModel& f = sim_.Form;
    PaintBox = new PixelView(f.PaintBox, PixelView::SecondPress::IsAPress, this);
    PaintBox->setObjectName("PaintBox");
    PaintBox->move(17, 8);

    // Stacked over the world view, the red text above a yellow copy 4 pixels up and left.
    for (auto [label, name, color, at] : { std::tuple { &LabelErrorY, "LabelErrorY", QColor(Qt::yellow), QPoint(152, 160) },
             std::tuple { &LabelErrorR, "LabelErrorR", QColor(Qt::red), QPoint(156, 164) } }) {
        // Siblings stack in the order they are made, so both labels must follow PaintBox, and the
        // yellow one must come before the red one to lie beneath it.
        auto* l = new QLabel("TOO MANY", this);
        l->setObjectName(name);
        l->setGeometry(QRect(at, QSize(122, 110)));
        l->setFont(TooManyFont());
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        // Mouse events go through the text to the world view below, as if the label were not
        // there.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetColors(l, QPalette::WindowText, color);
        // Hidden explicitly, because a child that was not would appear together with the window.
        l->hide();
        *label = l;
    }

    PaintBoxStats = new PixelView(f.PaintBoxStats, PixelView::SecondPress::IsADoubleClick, this);
    PaintBoxStats->setObjectName("PaintBoxStats");
    PaintBoxStats->move(16, 432);

    // Outside the designed form, which keeps its size: placed when the screen is known.
    MeasuresPlot = new MeasuresView(sim_.Panel, this);
    // Without this the panel would show up over the form as soon as the window does, before it has
    // been given a place.
    MeasuresPlot->hide();

    GroupBoxControl = NewGroupBox("GroupBoxControl", " Control ", this, { 439, 8, 440, 92 }, true, 2);
    GroupBoxPopulation = NewGroupBox("GroupBoxPopulation", " Initial Population ", this, { 439, 106, 440, 162 }, true, 1);
    GroupBoxRules = NewGroupBox("GroupBoxRules", " Rules ", this, { 439, 274, 440, 229 }, true, 0);
    GroupBoxTotalNumbers = NewGroupBox("GroupBoxTotalNumbers", QString::fromStdString(f.GroupBoxTotalNumbers), this, { 439, 509, 440, 49 }, true, 3);

    // Each of these calls takes its group box as parent for what it makes, so the four boxes above
    // must exist first.
    BuildControlGroup();
    BuildPopulationGroup();
    BuildRulesGroup();
    BuildTotalsGroup();
    ApplyTabOrder();
    WireEvents();
}

// Coordinates are relative to the group box, or to GroupBox3 for the two controls inside it. The
// order of creation differs from the tab order here: the run-to group is made before GroupBox3 but
// has the higher number.
void TForm1::BuildControlGroup()
{
    QWidget* g = GroupBoxControl;
    ButtonRunRandomCell = NewButton("ButtonRunRandomCell", "Run", g, { 14, 18, 70, 25 }, 0);
    ButtonStop = NewButton("ButtonStop", "Stop", g, { 14, 54, 70, 25 }, 1);
    RadioGroupRunTo = new RadioGroup(" Run to Frame ", { "1c", "2c", "5c", "1k", "2k", "5k" }, 2, g);
    RadioGroupRunTo->setObjectName("RadioGroupRunTo");
    RadioGroupRunTo->setGeometry(96, 16, 97, 64);
    RadioGroupRunTo->setItemIndex(sim_.Form.RadioGroupRunToIndex);
    Tab(RadioGroupRunTo, 3);
    Label1 = NewLabel("Label1", "Frame #", g, { 210, 25 });
    EditFrame = NewEdit("EditFrame", "0", g, { 207, 44, 50, 21 }, true, 4);
    GroupBox3 = NewGroupBox("GroupBox3", " Render  ", g, { 270, 16, 81, 64 }, true, 2);
    CheckBoxRenderEveryMove = new QCheckBox("Always", GroupBox3);
    CheckBoxRenderEveryMove->setObjectName("CheckBoxRenderEveryMove");
    CheckBoxRenderEveryMove->setGeometry(12, 16, 61, 17);
    CheckBoxRenderEveryMove->setChecked(true);
    // The check box has no New... helper, so its name, place and tab number are given by hand.
    // Without this call it would be missing from the chain that ApplyTabOrder() links.
    Tab(CheckBoxRenderEveryMove, 0);
    ButtonRenderWorld = NewButton("ButtonRenderWorld", "Now", GroupBox3, { 29, 36, 40, 20 }, 1);
    ButtonOpen = NewButton("ButtonOpen", "Open", g, { 365, 19, 60, 20 }, 5);
    Label14 = NewLabel("Label14", "Screen", g, { 378, 42 });
    ButtonSave = NewButton("ButtonSave", "Save", g, { 365, 60, 60, 20 }, 6);
}

// The slider ranges and positions, the draw color and the nib text come from the model, so the
// window opens in agreement with it. EditPopulation starts empty and is filled when the model is
// shown.
void TForm1::BuildPopulationGroup()
{
    QWidget* g = GroupBoxPopulation;
    FormModel& f = sim_.Form;
    ComboBoxFill = new QComboBox(g);
    ComboBoxFill->setObjectName("ComboBoxFill");
    ComboBoxFill->setEditable(true);
    // Text can be typed into the box, but Enter does not add it to the list, so the list indexes
    // keep matching kFillPresetItems.
    ComboBoxFill->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : kFillPresetItems) ComboBoxFill->addItem(item);
    ComboBoxFill->setGeometry(13, 20, 107, 21);
    ShowFromTheStart(ComboBoxFill);
    Tab(ComboBoxFill, 0);
    ButtonFillWorld = NewButton("ButtonFillWorld", "Fill", g, { 14, 48, 40, 20 }, 1);
    ButtonEmptyWorld = NewButton("ButtonEmptyWorld", "Kill", g, { 62, 48, 40, 20 }, 7);
    Label3 = NewLabel("Label3", "Pop", g, { 20, 80 });
    EditPopulation = NewEdit("EditPopulation", "", g, { 45, 78, 52, 21 }, true, 6);

    Label4 = NewLabel("Label4", "Cyan Agents", g, { 144, 16 });
    ShapeCyan = NewSwatch("ShapeCyan", ToQColor(clAqua), g, { 208, 14, 18, 18 });
    TrackBarCyanPop = NewSlider("TrackBarCyanPop", g, { 230, 14, 200, 20 }, f.TrackBarCyanPop, 10, 2);
    Label5 = NewLabel("Label5", "Magenta Agents", g, { 126, 38 });
    ShapeMagenta = NewSwatch("ShapeMagenta", ToQColor(clFuchsia), g, { 208, 36, 18, 18 });
    TrackBarMagentaPop = NewSlider("TrackBarMagentaPop", g, { 230, 36, 200, 20 }, f.TrackBarMagentaPop, 10, 3);
    Label6 = NewLabel("Label6", "Yellow Agents", g, { 136, 60 });
    ShapeYellow = NewSwatch("ShapeYellow", ToQColor(clYellow), g, { 208, 58, 18, 18 });
    TrackBarYellowPop = NewSlider("TrackBarYellowPop", g, { 230, 58, 200, 20 }, f.TrackBarYellowPop, 10, 4);
    Label15 = NewLabel("Label15", "Silver Agents", g, { 132, 87 });
    ShapeGray = NewSwatch("ShapeGray", ToQColor(clSilver), g, { 208, 82, 18, 18 });
    // Number 10 makes this the group's last tab stop, after the nib controls, although the slider
    // stands above the one for empty space (5).
    TrackBarSilverPop = NewSlider("TrackBarSilverPop", g, { 230, 82, 200, 20 }, f.TrackBarSilverPop, 10, 10);
    Label7 = NewLabel("Label7", "Empty Space", g, { 130, 108 });
    ShapeBlack = NewSwatch("ShapeBlack", ToQColor(clBlack), g, { 208, 106, 18, 18 });
    TrackBarEmptyPop = NewSlider("TrackBarEmptyPop", g, { 230, 106, 200, 20 }, f.TrackBarEmptyPop, 10, 5);
    Label8 = NewLabel("Label8", "Barriers", g, { 167, 132 });
    ShapeWhite = NewSwatch("ShapeWhite", ToQColor(clWhite), g, { 208, 130, 18, 18 });
    Label2 = NewLabel("Label2", "Nib -->", g, { 236, 132 });
    TrackBarNib = NewSlider("TrackBarNib", g, { 270, 132, 128, 20 }, f.TrackBarNib, 1, 8);
    ShapeDrawColor = NewSwatch("ShapeDrawColor", ToQColor(f.ShapeDrawColor), g, { 404, 132, 21, 21 });
    // Shares the rectangle of ShapeDrawColor and is made after it, so it lies on top of the
    // swatch. Making the two in the other order would cover the edit.
    EditNib = NewEdit("EditNib", QString::fromStdString(f.EditNib.Text()), g, { 404, 132, 21, 21 }, false, 9);
    QFont bold = EditNib->font();
    bold.setBold(true);
    EditNib->setFont(bold);
}

// Fills the Rules group, with three boxes nested in it. Their controls have the inner box as
// parent, so both their places and their tab numbers start afresh there.
void TForm1::BuildRulesGroup()
{
    QWidget* g = GroupBoxRules;
    FormModel& f = sim_.Form;
    ComboBoxRules = new QComboBox(g);
    ComboBoxRules->setObjectName("ComboBoxRules");
    ComboBoxRules->setEditable(true);
    ComboBoxRules->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : kRuleItems) ComboBoxRules->addItem(item);
    ComboBoxRules->setGeometry(16, 21, 410, 21);
    ShowFromTheStart(ComboBoxRules);
    Tab(ComboBoxRules, 0);

    GroupBoxPreference = NewGroupBox("GroupBoxPreference", " Preference ", g, { 16, 48, 410, 41 }, false, 5);
    TrackBarPreference = NewSlider("TrackBarPreference", GroupBoxPreference, { 14, 14, 340, 23 }, f.TrackBarPreference, 1, 0);
    EditDestinationNeighbors = NewEdit("EditDestinationNeighbors", "3", GroupBoxPreference, { 370, 14, 25, 21 }, true, 1);

    QStringList mobility;
    // Items keep the order of kMobilityItems, so the index taken from the model below picks the
    // entry at the same position in that array.
    for (const char* item : kMobilityItems) mobility << item;
    RadioGroup1 = new RadioGroup(" Mobility ", mobility, 5, g);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1->setGeometry(16, 96, 241, 54);
    // NewGroupBox() does not make this group, so its fill is set here.
    SetGroupColor(RadioGroup1);
    RadioGroup1->setItemIndex(f.RadioGroup1Index);
    Tab(RadioGroup1, 1);

    GroupBoxNeighborhood = NewGroupBox("GroupBoxNeighborhood", " Apply to ", g, { 278, 98, 150, 54 }, false, 4);
    // The three arrays run in parallel, and their index also picks the glyphs, so a change of
    // order must be made in all of them and in NeighborhoodGlyphs(). The 26-pixel buttons stand 8
    // apart: 12 + 26 + 8 = 46, then 80.
    SpeedButton** buttons[] = { &SpeedButtonMoore, &SpeedButtonTong, &SpeedButtonVonNeumann };
    const char* names[] = { "SpeedButtonMoore", "SpeedButtonTong", "SpeedButtonVonNeumann" };
    const int lefts[] = { 12, 46, 80 };
    for (int shape = 0; shape < 3; ++shape) {
        // The speed buttons are not registered with Tab(), so this box adds just EditNeighborhood
        // to the tab chain.
        auto* button = new SpeedButton(NeighborhoodGlyphs(shape), GroupBoxNeighborhood);
        button->setObjectName(names[shape]);
        button->setGeometry(lefts[shape], 18, 26, 26);
        *buttons[shape] = button;
    }
    EditNeighborhood = NewEdit("EditNeighborhood", "0", GroupBoxNeighborhood, { 116, 20, 18, 21 }, true, 0);

    // In Qt button text a single ampersand marks a shortcut letter; the doubled one is shown as
    // one "&".
    RadioGroupApplyTo = new RadioGroup(" Apply to ", { "Destination Only", "Home && Destination" }, 1, g);
    RadioGroupApplyTo->setObjectName("RadioGroupApplyTo");
    RadioGroupApplyTo->setGeometry(16, 158, 145, 54);
    RadioGroupApplyTo->setItemIndex(f.RadioGroupApplyToIndex);
    Tab(RadioGroupApplyTo, 3);

    GroupBoxBitmap = NewGroupBox("GroupBoxBitmap", " Bitmap 200 x 200", g, { 178, 158, 247, 54 }, false, 2);
    ButtonImportBitmap = NewButton("ButtonImportBitmap", "Import", GroupBoxBitmap, { 13, 20, 55, 20 }, 0);
    ButtonRenderBitmap = NewButton("ButtonRenderBitmap", "Render", GroupBoxBitmap, { 80, 20, 55, 20 }, 1);
    ButtonBMPtoScreen = NewButton("ButtonBMPtoScreen", "BMP to Screen", GroupBoxBitmap, { 146, 20, 89, 20 }, 2);
}

// Makes the edits from a table whose first column is the address of the member to fill. Silver
// differs from the others: it can be typed in, and its number 5 puts it after Count Agents (4).
void TForm1::BuildTotalsGroup()
{
    QWidget* g = GroupBoxTotalNumbers;
    const struct {
        QLineEdit** edit;
        const char* name;
        int left;
        Rgb color;
        bool readOnly;
        int tab;
    } edits[] = {
        { &EditCyanMoves, "EditCyanMoves", 16, clAqua, true, 0 },
        { &EditMagentaMoves, "EditMagentaMoves", 80, clFuchsia, true, 1 },
        { &EditYellowMoves, "EditYellowMoves", 144, clYellow, true, 2 },
        { &EditSilverMoves, "EditSilverMoves", 208, clSilver, false, 5 },
        { &EditAllMoves, "EditAllMoves", 272, clWhite, true, 3 },
    };
    // Label12 lies under EditAllMoves, which covers it.
    Label12 = NewLabel("Label12", "Label12", g, { 272, 24 });
    for (const auto& e : edits) {
        *e.edit = NewEdit(e.name, "", g, { e.left, 18, 50, 21 }, e.readOnly, e.tab);
        // Base is the edit's background. The text color is fixed too, since a dark desktop theme
        // would otherwise put light letters on these bright fields.
        SetColors(*e.edit, QPalette::Base, ToQColor(e.color));
        SetColors(*e.edit, QPalette::Text, Qt::black);
    }
    // Each sign stands 4 pixels after the edit on its left, as 16 + 50 + 4 = 70, so the row reads
    // as a sum: cyan + magenta + yellow + silver = all. Moving an edit means moving its sign.
    Label9 = NewLabel("Label9", "+", g, { 70, 20 });
    Label10 = NewLabel("Label10", "+", g, { 134, 20 });
    Label11 = NewLabel("Label11", "+", g, { 198, 20 });
    Label13 = NewLabel("Label13", "=", g, { 262, 20 });
    ButtonCountAgents = NewButton("ButtonCountAgents", "Count Agents", g, { 340, 18, 80, 21 }, 4);
}

} // namespace quorvale
