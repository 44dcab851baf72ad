// The main window's events and how it shows the model.
#include "TForm1.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QScreen>
#include <QWindow>
#include <QGroupBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QWindow>

#include "FormLook.h"
#include "MeasuresView.h"
#include "PixelView.h"
#include "RadioGroup.h"
#include "ShapeSwatch.h"
#include "SpeedButton.h"
#include "files/FileReader.h"
#include "form/Counts.h"
#include "form/Drawing.h"
#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "form/FormSimulation.h"
#include "form/FillButtons.h"
#include "form/NibPainting.h"
#include "form/OpenButton.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

// Shows the program's writes to an edit, `writes` counting them. What the user types stays until
// the next write, which replaces it even when it writes the text written before; a write of the
// text the box already shows leaves the box alone.
void ShowText(QLineEdit* edit, const std::string& text, unsigned long writes)
{
    // The last shown count is kept on the widget itself. A property never set reads as 0, the same
    // as a count of 0, so shownOnce tells a first showing apart. While the count stays at 3, typed
    // text stays; at 4 the model's text replaces it.
    if (edit->property("writesShown").toULongLong() == writes && edit->property("shownOnce").toBool()) return;
    edit->setProperty("writesShown", qulonglong(writes));
    edit->setProperty("shownOnce", true);
    const QString q = QString::fromStdString(text);
    if (edit->text() == q) return;
    edit->setText(q);
    edit->setCursorPosition(0);
}

void ShowText(QLineEdit* edit, const EditText& model) { ShowText(edit, model.Text(), model.Writes()); }

void ShowSlider(QSlider* slider, const Slider& model)
{
    if (slider->value() == model.Position) return;
    // Without the blocker setValue would emit valueChanged, and the program's own change would
    // come back through MoveSlider as if the user had made it.
    const QSignalBlocker blocker(slider);
    slider->setValue(model.Position);
}

// The index goes first and the text second, because choosing an item also changes the edit's text.
// A negative index is not passed on, so text that names no item stays as typed. With signals
// unblocked, both changes would re-enter the fill list's handlers.
void ShowCombo(QComboBox* combo, const ComboBox& model)
{
    const QSignalBlocker blocker(combo);
    bool shown = false;
    if (model.ItemIndex >= 0 && combo->currentIndex() != model.ItemIndex) {
        combo->setCurrentIndex(model.ItemIndex);
        shown = true;
    }
    if (combo->currentText().toStdString() != model.Text) {
        combo->setEditText(QString::fromStdString(model.Text));
        shown = true;
    }
    if (shown) ShowFromTheStart(combo);
}

void ShowColors(QLineEdit* edit, Rgb base, Rgb text)
{
    QPalette palette = edit->palette();
    if (palette.color(QPalette::Base) == ToQColor(base) && palette.color(QPalette::Text) == ToQColor(text)) return;
    palette.setColor(QPalette::Base, ToQColor(base));
    palette.setColor(QPalette::Text, ToQColor(text));
    edit->setPalette(palette);
}

// The index of the item the text names exactly, or -1: an editable list loses its selection
// when its text is edited into something else.
int ItemNamed(const QComboBox* combo, const QString& text) { return combo->findText(text, Qt::MatchExactly); }

} // namespace

// Runs a handler to its end, then brings the window up to date with what it changed in the model.
// Calls can nest: a handler that yields lets Qt deliver further events, whose own Handle calls
// finish before the outer one goes on.
template <typename Handler> void TForm1::Handle(Handler&& handler)
{
    handler();
    ShowModel();
}

// Pairs slider widgets with their models for both directions: WirePopulationControls connects by
// this table and ShowModel shows by it. The pointers lead into sim_.Form, so they hold only while
// that object stays in place.
std::vector<std::pair<QSlider*, Slider*>> TForm1::Sliders()
{
    FormModel& f = sim_.Form;
    return { { TrackBarPreference, &f.TrackBarPreference }, { TrackBarCyanPop, &f.TrackBarCyanPop }, { TrackBarMagentaPop, &f.TrackBarMagentaPop },
        { TrackBarYellowPop, &f.TrackBarYellowPop }, { TrackBarSilverPop, &f.TrackBarSilverPop }, { TrackBarEmptyPop, &f.TrackBarEmptyPop },
        { TrackBarNib, &f.TrackBarNib } };
}

void TForm1::ConnectSlider(QSlider* widget, Slider& model)
{
    // The model is captured by reference and used at later moves, so it must live as long as the
    // connection. The inner lambda may capture by reference because Handle calls it before
    // returning.
    connect(widget, &QSlider::valueChanged, this, [this, &model](int position) { Handle([&] { MoveSlider(sim_, model, position); }); });
}

std::optional<std::string> TForm1::Chosen(FileDialog dialog)
{
    const std::optional<QString> file = ChooseFile(dialog);
    // A cancelled dialog and an empty name both come out as no path.
    if (!file || file->isEmpty()) return std::nullopt;
    return file->toStdString();
}

void TForm1::Report(const FileError& error)
{
    if (error) ShowError(QString::fromStdString(*error));
}

void TForm1::WireEvents()
{
    sim_.ProcessMessages = [this] { Yield(); };
    SetUpDialogs();
    WireFileButtons();
    WireRunControls();
    WirePopulationControls();
    WireSettingControls();
}

void TForm1::SetUpDialogs()
{
    ChooseFile = [this](FileDialog dialog) -> std::optional<QString> {
        QString file;
        switch (dialog) {
        case FileDialog::OpenWorld: file = QFileDialog::getOpenFileName(this); break;
        // A name ending ".npy" is saved as numpy's array file; any other as the world text file.
        // The NumPy type chosen with a name of no such ending gets it, as dialogs add the type's
        // ending: the type chosen decides the format.
        case FileDialog::SaveWorld: {
            const QString text = "World text file (*.txt *)", numpy = "NumPy array (*.npy)";
            QString type;
            file = QFileDialog::getSaveFileName(this, {}, {}, text + ";;" + numpy, &type, QFileDialog::DontConfirmOverwrite);
            if (!file.isEmpty() && type == numpy && !file.endsWith(".npy")) file += ".npy";
            break;
        }
        case FileDialog::OpenPicture: file = QFileDialog::getOpenFileName(this, {}, {}, "Bitmap (*.bmp)"); break;
        }
        if (file.isEmpty()) return std::nullopt;
        return file;
    };
    ShowError = [this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); };
}

void TForm1::WireFileButtons()
{
    connect(ButtonSave, &QPushButton::clicked, this, [this] {
        Handle([this] {
            const auto path = Chosen(FileDialog::SaveWorld);
            if (!path) return;
            // While a reader that takes nothing is waited on (2 seconds at most), the window goes
            // on answering, as during a Run; Stop ends the wait. The text is made before the
            // first byte is written, so what happens meanwhile cannot reach the file.
            const unsigned long stopsBefore = stopClicks_;
            const WaitsEndWhen answering([this, stopsBefore] {
                Yield();
                return stopClicks_ != stopsBefore;
            });
            Report(SaveWorld(sim_.State.World, *path, Waiting::Never));
        });
    });
    connect(ButtonOpen, &QPushButton::clicked, this, [this] {
        // The frame counter restarts before the dialog, and also when it is cancelled.
        Handle([this] { ResetFrameNumber(sim_); });
        Handle([this] { Report(OpenWorld(sim_, Chosen(FileDialog::OpenWorld), Waiting::Never)); });
    });
    connect(ButtonImportBitmap, &QPushButton::clicked, this,
        [this] { Handle([this] { Report(ImportBitmap(sim_, loadedBitmap_, Chosen(FileDialog::OpenPicture), Waiting::Never)); }); });
    connect(ButtonRenderBitmap, &QPushButton::clicked, this, [this] { Handle([this] { Report(RenderLoadedBitmap(sim_, loadedBitmap_)); }); });
    connect(ButtonBMPtoScreen, &QPushButton::clicked, this, [this] { Handle([this] { PlanesToWorld(sim_); }); });
}

void TForm1::WireRunControls()
{
    connect(ButtonRunRandomCell, &QPushButton::clicked, this, [this] {
        ++runDepth_;
        Handle([this] {
            if (!ButtonRunRandomCellClick(sim_)) ShowError(kTooManyRuns);
        });
        --runDepth_;
    });
    connect(ButtonStop, &QPushButton::clicked, this, [this] {
        ++stopClicks_;
        Handle([this] { ButtonStopClick(sim_); });
    });
    connect(RadioGroupRunTo, &RadioGroup::itemClicked, this, [this](int index) { Handle([this, index] { SelectRunTo(sim_, index); }); });
    connect(CheckBoxRenderEveryMove, &QCheckBox::toggled, this,
        [this](bool checked) { Handle([this, checked] { sim_.Form.CheckBoxRenderEveryMove = checked; }); });
    connect(ButtonRenderWorld, &QPushButton::clicked, this, [this] { Handle([this] { ButtonRenderWorldClick(sim_); }); });
}

void TForm1::WirePopulationControls()
{
    connect(ComboBoxFill, &QComboBox::currentIndexChanged, this, [this](int index) {
        Handle([this, index] {
            sim_.Form.ComboBoxFill = { index, ComboBoxFill->itemText(index).toStdString() };
            ComboBoxFillChange(sim_);
        });
        ShowFromTheStart(ComboBoxFill);
    });
    connect(ComboBoxFill, &QComboBox::editTextChanged, this, [this](const QString& text) {
        Handle([this, &text] {
            // Text matching no item stores -1, for which ShowCombo leaves the index alone and
            // keeps the typed text.
            sim_.Form.ComboBoxFill = { ItemNamed(ComboBoxFill, text), text.toStdString() };
            ComboBoxFillChange(sim_);
        });
    });
    connect(ButtonFillWorld, &QPushButton::clicked, this, [this] { Handle([this] { ButtonFillWorldClick(sim_); }); });
    connect(ButtonEmptyWorld, &QPushButton::clicked, this, [this] { Handle([this] { ButtonEmptyWorldClick(sim_); }); });
    for (auto [widget, model] : Sliders()) ConnectSlider(widget, *model);
    const std::pair<ShapeSwatch*, Swatch> swatches[] = { { ShapeCyan, Swatch::Cyan }, { ShapeMagenta, Swatch::Magenta },
        { ShapeYellow, Swatch::Yellow }, { ShapeGray, Swatch::Gray }, { ShapeBlack, Swatch::Black }, { ShapeWhite, Swatch::White } };
    for (auto [widget, swatch] : swatches) {
        // The swatch is copied into the lambda, since the loop variable is gone by the time of a
        // click. Before C++20 a structured binding cannot be captured by its plain name, hence
        // swatch = swatch.
        connect(widget, &ShapeSwatch::mouseReleased, this, [this, swatch = swatch] { Handle([this, swatch] { ShapeMouseUp(sim_, swatch); }); });
    }
    connect(PaintBox, &PixelView::mousePressed, this, [this](QPoint p) { Handle([&] { PaintBoxMouseDown(sim_, p.x(), p.y()); }); });
    connect(PaintBox, &PixelView::mouseMoved, this, [this](QPoint p) { Handle([&] { PaintBoxMouseMove(sim_, p.x(), p.y()); }); });
    connect(PaintBox, &PixelView::mouseReleased, this, [this](QPoint) { Handle([this] { PaintBoxMouseUp(sim_); }); });
    connect(PaintBoxStats, &PixelView::doubleClicked, this, [this] { Handle([this] { PaintBoxStatsDblClick(sim_); }); });
}

void TForm1::WireSettingControls()
{
    // The rule list, mobility and apply-to raise no events: the Run reads them at frame starts.
    connect(ComboBoxRules, &QComboBox::currentIndexChanged, this, [this](int index) {
        sim_.Form.ComboBoxRulesIndex = index;
        ShowFromTheStart(ComboBoxRules);
    });
    connect(ComboBoxRules, &QComboBox::editTextChanged, this,
        [this](const QString& text) { sim_.Form.ComboBoxRulesIndex = ItemNamed(ComboBoxRules, text); });
    connect(RadioGroup1, &RadioGroup::itemClicked, this, [this](int index) { sim_.Form.RadioGroup1Index = index; });
    connect(RadioGroupApplyTo, &RadioGroup::itemClicked, this, [this](int index) { sim_.Form.RadioGroupApplyToIndex = index; });
    connect(SpeedButtonMoore, &SpeedButton::clicked, this, [this] { Handle([this] { SpeedButtonMooreClick(sim_); }); });
    connect(SpeedButtonTong, &SpeedButton::clicked, this, [this] { Handle([this] { SpeedButtonTongClick(sim_); }); });
    connect(SpeedButtonVonNeumann, &SpeedButton::clicked, this, [this] { Handle([this] { SpeedButtonVonNeumannClick(sim_); }); });
    connect(ButtonCountAgents, &QPushButton::clicked, this, [this] { Handle([this] { ButtonCountAgentsClick(sim_); }); });
}

void TForm1::ShowModel()
{
    const FormModel& f = sim_.Form;
    ShowText(EditFrame, f.EditFrame);
    ShowText(EditPopulation, f.EditPopulation);
    ShowText(EditDestinationNeighbors, f.EditDestinationNeighbors);
    ShowText(EditNeighborhood, std::to_string(f.EditNeighborhood), f.EditNeighborhoodWrites);
    ShowText(EditCyanMoves, f.EditCyanMoves);
    ShowText(EditMagentaMoves, f.EditMagentaMoves);
    ShowText(EditYellowMoves, f.EditYellowMoves);
    ShowText(EditSilverMoves, f.EditSilverMoves);
    ShowText(EditAllMoves, f.EditAllMoves);
    ShowText(EditNib, f.EditNib);
    ShowColors(EditNib, f.EditNibColor, f.EditNibFontColor);
    ShapeDrawColor->setBrushColor(ToQColor(f.ShapeDrawColor));
    const QString totals = QString::fromStdString(f.GroupBoxTotalNumbers);
    if (GroupBoxTotalNumbers->title() != totals) GroupBoxTotalNumbers->setTitle(totals);
    LabelErrorY->setVisible(f.LabelErrorYVisible);
    LabelErrorR->setVisible(f.LabelErrorRVisible);

    for (auto [widget, model] : Sliders()) ShowSlider(widget, *model);
    ShowCombo(ComboBoxFill, f.ComboBoxFill);
    if (f.ComboBoxRulesIndex >= 0 && ComboBoxRules->currentIndex() != f.ComboBoxRulesIndex) {
        const QSignalBlocker blocker(ComboBoxRules);
        ComboBoxRules->setCurrentIndex(f.ComboBoxRulesIndex);
        ShowFromTheStart(ComboBoxRules);
    }
    RadioGroupRunTo->setItemIndex(f.RadioGroupRunToIndex);
    RadioGroup1->setItemIndex(f.RadioGroup1Index);
    RadioGroupApplyTo->setItemIndex(f.RadioGroupApplyToIndex);
    if (CheckBoxRenderEveryMove->isChecked() != f.CheckBoxRenderEveryMove) {
        const QSignalBlocker blocker(CheckBoxRenderEveryMove);
        CheckBoxRenderEveryMove->setChecked(f.CheckBoxRenderEveryMove);
    }
    SpeedButtonMoore->setLatched(f.ShapeButtonDown == ShapeButtonMoore);
    SpeedButtonTong->setLatched(f.ShapeButtonDown == ShapeButtonTong);
    SpeedButtonVonNeumann->setLatched(f.ShapeButtonDown == ShapeButtonVonNeumann);

    PaintBox->Refresh();
    PaintBoxStats->Refresh();
    MeasuresPlot->Refresh();
    if (f.WorldFrameDrawn) update(PaintBox->geometry().adjusted(-1, -1, 1, 1));
}

void TForm1::Yield()
{
    // The panel's measures cost about a frame: taken ten times a second at most, as the World is
    // shown.
    if (!sincePanelMeasured_.isValid() || sincePanelMeasured_.elapsed() >= 100) {
        MeasurePanelNow(sim_);
        sincePanelMeasured_.restart();
    }
    ShowModel();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TForm1::PanelPlace TForm1::PanelPlaceFor(QSize room)
{
    constexpr int kBelowHeight = 190, kBesideWidth = 320;
    if (room.width() >= kFormSize.width() && room.height() >= kFormSize.height() + kBelowHeight) return PanelPlace::Below;
    if (room.width() >= kFormSize.width() + kBesideWidth && room.height() >= kFormSize.height()) return PanelPlace::Beside;
    return PanelPlace::None;
}

void TForm1::FitTheScreen(QRect available, QMargins frame)
{
    const QSize room = available.size().shrunkBy(frame);
    const PanelPlace place = PanelPlaceFor(room);
    QSize size = kFormSize;
    if (place == PanelPlace::Below) {
        MeasuresPlot->setGeometry(0, kFormSize.height(), kFormSize.width(), std::min(room.height() - kFormSize.height(), 190));
        size.rheight() += MeasuresPlot->height();
    } else if (place == PanelPlace::Beside) {
        MeasuresPlot->setGeometry(kFormSize.width(), 0, std::min(room.width() - kFormSize.width(), 320), kFormSize.height());
        size.rwidth() += MeasuresPlot->width();
    }
    MeasuresPlot->setVisible(place != PanelPlace::None);
    resize(size);
    // The designed place when the whole window fits there; otherwise as near it as the screen
    // allows, the title bar never above the screen's top.
    const QSize whole = size.grownBy(frame);
    const int x = std::max(available.left(), std::min(available.left() + 100, available.right() + 1 - whole.width()));
    const int y = std::max(available.top(), std::min(available.top() + 50, available.bottom() + 1 - whole.height()));
    move(x, y);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The system's exposures (uncovering, restoring after minimising) reach the window, not
    // the form: they are the form's paint too, whatever part they show.
    if (windowHandle()) windowHandle()->installEventFilter(this);
    // The window starts with the first control of the tab order focused.
    if (firstTabStop_) firstTabStop_->setFocus(Qt::TabFocusReason);
    // The screen the window opens on is known now, and how much of the window its frame takes.
    if (QScreen* on = screen()) {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        FitTheScreen(on->availableGeometry(), frame.isNull() ? QMargins(4, 30, 4, 4) : frame);
    }
    // The first showing fills the world; the paint that follows draws it.
    Handle([this] { FormShowFill(sim_); });
}

void TForm1::paintEvent(QPaintEvent* event)
{
    // Only a repaint of the whole window is the form's own paint; Qt also repaints the form
    // under a child that updates, and that must not redraw the world or clear the plot. Qt
    // never asks the form to paint under its opaque children, so "whole" means all the rest.
    QRegion own(rect());
    // Visible opaque children are cut out of the region that must be repainted. In a 400 by 300
    // window with one opaque child of 200 by 200, an event covering all but that child still
    // counts as whole.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool opaque = child->testAttribute(Qt::WA_OpaquePaintEvent) || child->autoFillBackground();
        if (child->isVisible() && opaque) own -= child->geometry();
    }
    if ((own - event->region()).isEmpty()) PaintForm();
    if (!sim_.Form.WorldFrameDrawn) return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    const QRect view = PaintBox->geometry();
    // With a one-pixel pen the outline ends at left plus width: a view at x 10, 100 wide, gets
    // lines at 9 and 110, just outside its pixels 10 to 109.
    painter.drawRect(view.left() - 1, view.top() - 1, view.width() + 1, view.height() + 1);
}

void TForm1::PaintForm()
{
    FormPaint(sim_);
    PaintBox->Refresh();
    PaintBoxStats->Refresh();
    MeasuresPlot->Refresh();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the first showing showEvent has not yet filled the world, so a resize paints nothing.
    if (shown_) PaintForm();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also sends Expose when the window stops being visible; isExposed is then false and
    // nothing is painted. The event is passed on in either case.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && shown_) PaintForm();
    return QWidget::eventFilter(watched, event);
}

// During a Run the event comes from inside Yield, with the Run's handler still on the stack, so
// this can only ask the Run to stop and cannot wait for it.
void TForm1::closeEvent(QCloseEvent* event)
{
    // A Run ends at its next frame start; the program ends when the Run's handler returns.
    if (Running()) ButtonStopClick(sim_);
    event->accept();
}

} // namespace quorvale
