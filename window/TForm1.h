#pragma once
// The main window: every control at its designed place, each a view of the FormModel, each
// event sent to the handler of the same name. Handlers change the model; ShowModel() then
// brings the widgets up to date without raising their events again.

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "form/PlaneButtons.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quorvale {

struct FormSimulation;
struct Slider;
class MeasuresView;
class PixelView;
class RadioGroup;
class ShapeSwatch;
class SpeedButton;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(FormSimulation& sim, QWidget* parent = nullptr);

    // Brings every widget up to date with the model.
    void ShowModel();

    // True while a Run started from this window is going on.
    bool Running() const { return runDepth_ > 0; }

    // How the window asks for a file (nothing when the user cancels) and reports a failure.
    // The defaults are Qt's dialogs and message box; tests put their own.
    enum class FileDialog { OpenWorld, SaveWorld, OpenPicture };
    std::function<std::optional<QString>(FileDialog)> ChooseFile;
    std::function<void(const QString&)> ShowError;

    const LoadedBitmap& Bitmap() const { return loadedBitmap_; }

    // The designed form's size; the window is that, and the measures panel where it fits.
    static constexpr QSize kFormSize { 887, 566 };
    // Where the measures panel goes, for the room a screen leaves a window's contents: below the
    // form when it fits there, else beside it, else nowhere (the designed form alone).
    enum class PanelPlace { Below, Beside, None };
    static PanelPlace PanelPlaceFor(QSize room);
    // Lays the window out for the screen it opens on: the panel where it fits, and the whole
    // window on that screen, at the designed place (100, 50) when there is room for it.
    void FitTheScreen(QRect available, QMargins frame);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControlGroup();
    void BuildPopulationGroup();
    void BuildRulesGroup();
    void BuildTotalsGroup();
    void WireEvents();
    void SetUpDialogs(); // the file dialogs and the error box, which tests replace
    void WireFileButtons();
    void WireRunControls();
    void WirePopulationControls(); // fills, the population sliders, the nib and painting
    void WireSettingControls(); // what the Run reads: rules, mobility, apply-to, shape
    void ApplyTabOrder();
    void AppendTabStops(QWidget* parent, std::vector<QWidget*>& chain);

    // Runs a handler, then shows what it changed.
    template <typename Handler> void Handle(Handler&& handler);
    void ConnectSlider(QSlider* widget, Slider& model);
    // Every slider beside the model slider it shows.
    std::vector<std::pair<QSlider*, Slider*>> Sliders();
    void Yield();
    void Report(const FileError& error);
    // The form's own paint: the world drawn again, the plot cleared.
    void PaintForm();
    std::optional<std::string> Chosen(FileDialog dialog);

    QGroupBox* NewGroupBox(const char* name, const QString& caption, QWidget* parent, QRect place, bool groupColor, int tab);
    QPushButton* NewButton(const char* name, const QString& caption, QWidget* parent, QRect place, int tab);
    QLineEdit* NewEdit(const char* name, const QString& text, QWidget* parent, QRect place, bool readOnly, int tab);
    QLabel* NewLabel(const char* name, const QString& caption, QWidget* parent, QPoint place);
    QSlider* NewSlider(const char* name, QWidget* parent, QRect place, const Slider& model, int tickEvery, int tab);
    ShapeSwatch* NewSwatch(const char* name, QColor color, QWidget* parent, QRect place);
    void Tab(QWidget* widget, int index);

    FormSimulation& sim_;
    LoadedBitmap loadedBitmap_;
    int runDepth_ = 0;
    unsigned long stopClicks_ = 0; // Stop's clicks, which also end a Save's wait on its reader
    bool shown_ = false;
    QElapsedTimer sincePanelMeasured_;
    std::map<QWidget*, std::vector<std::pair<int, QWidget*>>> tabs_;
    QWidget* firstTabStop_ = nullptr;

public:
    // The controls, named as designed. Public so that tests and tools can reach them.
    PixelView* PaintBox = nullptr;
    QLabel* LabelErrorY = nullptr;
    QLabel* LabelErrorR = nullptr;
    PixelView* PaintBoxStats = nullptr;
    MeasuresView* MeasuresPlot = nullptr; // the measures panel, under or beside the designed form
    QGroupBox* GroupBoxControl = nullptr;
    QGroupBox* GroupBoxPopulation = nullptr;
    QGroupBox* GroupBoxRules = nullptr;
    QGroupBox* GroupBoxTotalNumbers = nullptr;

    QPushButton* ButtonRunRandomCell = nullptr;
    QPushButton* ButtonStop = nullptr;
    RadioGroup* RadioGroupRunTo = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditFrame = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QCheckBox* CheckBoxRenderEveryMove = nullptr;
    QPushButton* ButtonRenderWorld = nullptr;
    QPushButton* ButtonOpen = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton* ButtonSave = nullptr;

    QComboBox* ComboBoxFill = nullptr;
    QPushButton* ButtonFillWorld = nullptr;
    QPushButton* ButtonEmptyWorld = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditPopulation = nullptr;
    QLabel* Label4 = nullptr;
    ShapeSwatch* ShapeCyan = nullptr;
    QSlider* TrackBarCyanPop = nullptr;
    QLabel* Label5 = nullptr;
    ShapeSwatch* ShapeMagenta = nullptr;
    QSlider* TrackBarMagentaPop = nullptr;
    QLabel* Label6 = nullptr;
    ShapeSwatch* ShapeYellow = nullptr;
    QSlider* TrackBarYellowPop = nullptr;
    QLabel* Label15 = nullptr;
    ShapeSwatch* ShapeGray = nullptr;
    QSlider* TrackBarSilverPop = nullptr;
    QLabel* Label7 = nullptr;
    ShapeSwatch* ShapeBlack = nullptr;
    QSlider* TrackBarEmptyPop = nullptr;
    QLabel* Label8 = nullptr;
    ShapeSwatch* ShapeWhite = nullptr;
    QLabel* Label2 = nullptr;
    QSlider* TrackBarNib = nullptr;
    ShapeSwatch* ShapeDrawColor = nullptr;
    QLineEdit* EditNib = nullptr;

    QComboBox* ComboBoxRules = nullptr;
    QGroupBox* GroupBoxPreference = nullptr;
    QSlider* TrackBarPreference = nullptr;
    QLineEdit* EditDestinationNeighbors = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    QGroupBox* GroupBoxNeighborhood = nullptr;
    SpeedButton* SpeedButtonMoore = nullptr;
    SpeedButton* SpeedButtonTong = nullptr;
    SpeedButton* SpeedButtonVonNeumann = nullptr;
    QLineEdit* EditNeighborhood = nullptr;
    RadioGroup* RadioGroupApplyTo = nullptr;
    QGroupBox* GroupBoxBitmap = nullptr;
    QPushButton* ButtonImportBitmap = nullptr;
    QPushButton* ButtonRenderBitmap = nullptr;
    QPushButton* ButtonBMPtoScreen = nullptr;

    QLineEdit* EditCyanMoves = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* EditMagentaMoves = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* EditYellowMoves = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* EditSilverMoves = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* EditAllMoves = nullptr;
    QLabel* Label12 = nullptr;
    QPushButton* ButtonCountAgents = nullptr;
};

} // namespace quorvale
