// The main window under the offscreen platform: real clicks on the real controls.
#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "experiments/Measures.h"
#include "files/Output.h"
#include "form/FormRun.h"
#include "form/FormSimulation.h"
#include "support/Process.h"
#include "support/BytesRead.h"
#include "support/TempDir.h"
#include "support/Worlds.h"
#include "window/MeasuresView.h"
#include "window/AppIcon.h"
#include "window/PixelView.h"
#include "window/RadioGroup.h"
#include "window/ShapeSwatch.h"
#include "window/SpeedButton.h"
#include "window/TrackBar.h"
#include "window/TForm1.h"
#include "worldfile/NpyWorld.h"
#include "worldfile/WorldText.h"

using namespace quorvale;

namespace {

// What each test here starts from: a simulation and the window over it, shown and painted. The
// form holds a reference into the simulation, so `sim` is declared first. Members are destroyed in
// reverse order, and the form is gone before the state it refers to.
struct Window {
    // A fixed seed, for the random numbers and for the clock the simulation reads, so the tests
    // that use this fixture start from the same World and a failure can be repeated.
    std::unique_ptr<FormSimulation> sim = testing::NewSimulation(2024);
    std::unique_ptr<TForm1> form;

    Window()
    {
        form = std::make_unique<TForm1>(*sim);
        form->show();
        // Clicks, focus and grabs need a window that is really exposed. qFatal ends the whole test
        // program here, because a constructor cannot report a failed check to the test that is
        // using it.
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window was not shown");
        // Delivers what showing the window has queued, so the first paint is over before a test
        // plants pixels or compares them.
        QCoreApplication::processEvents();
    }
};

// Runs `action` at the Run's first yield.
void AtFirstYield(std::function<void()> action) { QTimer::singleShot(0, action); }

// Presses and releases at the widget's center, QTest's default place, and returns once the
// handlers have run. A click on the Run button therefore comes back after the whole Run. Whatever
// must happen during the Run has to be set up before the click, with AtFirstYield or through
// ProcessMessages.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Compares the picture kept in the simulation with the cells; it does not look at the screen. A
// cell is 2 x 2 view pixels, and one of them is sampled, the right one of the upper row: cell (3,
// 4) is read at pixel (7, 8).
bool ViewMatchesWorld(const FormSimulation& sim)
{
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y)
            if (sim.Form.PaintBox.Pixel(2 * x + 1, 2 * y) != kCellColors[testing::CellAt(sim, x, y)]) return false;
    return true;
}

// Sends one mouse event straight to the widget, so a position outside it arrives as well, as in a
// drag that leaves the view. `buttons` is what is held down after the event: the left button for a
// press or a drag, none for a release or a plain move.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // Qt tells the button that caused an event from the buttons held during it. A move is caused
    // by no button, even in the middle of a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The event carries the position twice, in the widget's coordinates and on the screen, and the
    // two have to agree for handlers that use either.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The signals a process ignores, from /proc (SigIgn, a mask in hexadecimal).
unsigned long long IgnoredSignals(pid_t pid)
{
    // Bit n - 1 of the mask stands for signal n. The number follows "SigIgn:", which is 7
    // characters, and a tab, which stoull skips as white space.
    std::istringstream status(testing::ReadAll("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigIgn:")) return std::stoull(line.substr(7), nullptr, 16);
    // Reached when the status has no such line. A caller that looks for a signal then finds none
    // ignored and can ask again.
    return 0;
}

} // namespace

// QTest runs the private slots as tests, in the order declared here, and finds them through the
// meta-object. A slot whose name ends in _data is not a test: it fills the table for the slot of
// the same name without the ending, which then runs once for each row. A new test has to be
// declared here to be run.
class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startUpShowsTheDesignedState();
    void theScreenShowsTheModelsPixels();
    void settingsChangedDuringARunTakeEffectNextFrame();
    void stopEndsTheRunAtTheNextFrame();
    void aSecondRunNestsInTheFirst();
    void runsNestOnlyUpToTheirBound();
    void countAgentsShowsCountsUntilTheNextFrame();
    void paintingWithTheMouse_data();
    void paintingWithTheMouse();
    void aDragLeavingTheViewPaintsInsideOnly();
    void swatchesColorTheNib();
    void aRefusedFillShowsTooMany();
    void onlyAWholeRepaintRedrawsTheWorldAndClearsThePlot();
    void anExposureOrAResizeIsTheFormsPaint();
    void closingDuringARunStopsIt();
    void saveAndOpenThroughTheButtons();
    void theSaveDialogsChosenTypeDecidesTheFormat_data();
    void theSaveDialogsChosenTypeDecidesTheFormat();
    void aFileThatCannotBeUsedIsReportedInAMessage();
    void aFifoIsRefusedAtOnce();
    void aSaveIntoAFifoNeverHoldsOrKillsTheWindow_data();
    void aSaveIntoAFifoNeverHoldsOrKillsTheWindow();
    void aSaveOverTheFileSizeLimitIsRefusedLeavingNoTemporary();
    void aFileOfAnotherSideIsRefusedFromItsFirstBytes_data();
    void aFileOfAnotherSideIsRefusedFromItsFirstBytes();
    void theProgramSurvivesWritesAndSaysWhatItCannotDo();
    void theWindowCarriesTheProgramsIcon();
    void importRenderAndBmpToScreen();
    void everyPressOnTheWorldViewPaints_data();
    void everyPressOnTheWorldViewPaints();
    void aProgramWriteReplacesTypedText_data();
    void aProgramWriteReplacesTypedText();
    void typedTextStaysUntilTheNextWrite();
    void theTabCycleFollowsTheDesign();
    void tabLandsOnARadioGroupsCheckedItemAndArrowsChoose();
    void slidersTakeTheDesignsKeys_data();
    void slidersTakeTheDesignsKeys();
    void theStripsLastRowShowsTheForm();
    void groupBoxesAreDrawnAsDesigned();
    void theFillListShowsEveryItemFromItsStart();
    void historiesThroughTheButtonsKeepTheWorldWhole();
    void theMeasuresPanelGoesWhereTheScreenHasRoom_data();
    void theMeasuresPanelGoesWhereTheScreenHasRoom();
    void theMeasuresPanelShowsTheWorldsMeasures();
};

// QTest calls the slot of this name once, before the tests. What a process does with a signal
// holds for all of it, so this covers the tests below that make a write fail inside this very
// process; by default SIGPIPE or SIGXFSZ would end the test program there.
void TForm1Test::initTestCase()
{
    // As the window's main does: a failed write is said, never the end of the program.
    IgnoreWriteSignals();
}

// Checks the state before any input, in three layers that must agree: the controls, the
// simulation's fields behind them, and the pictures drawn by the first paint.
void TForm1Test::startUpShowsTheDesignedState()
{
    Window w;
    TForm1& f = *w.form;
    QCOMPARE(f.windowTitle(), QString("Quorvale - April 2008 - version 14"));
    QCOMPARE(f.size(), QSize(887, 566));
    QCOMPARE(f.EditFrame->text(), QString("0"));
    QVERIFY(f.SpeedButtonMoore->latched());
    QVERIFY(!f.SpeedButtonTong->latched());
    QCOMPARE(f.EditNeighborhood->text(), QString("0"));
    // Item 5 of the group is "5k", hence the limit of 5000 frames in the next check.
    QVERIFY(f.RadioGroupRunTo->item(5)->isChecked());
    QCOMPARE(w.sim->FrameLimit, 5000);
    QCOMPARE(f.TrackBarPreference->value(), 3);
    QCOMPARE(f.EditDestinationNeighbors->text(), QString("3"));
    QCOMPARE(f.ComboBoxRules->currentIndex(), 0);
    QCOMPARE(f.ComboBoxFill->currentText(), QString("C1:M1:Y1:E1"));
    QVERIFY(f.CheckBoxRenderEveryMove->isChecked());
    QCOMPARE(f.TrackBarCyanPop->value(), 25);
    QCOMPARE(f.TrackBarSilverPop->value(), 0);
    QCOMPARE(f.EditPopulation->text(), QString::number(w.sim->State.Population));
    // The preset gives equal parts to three colors and to empty cells. Of 200 x 200 = 40000 cells
    // about three quarters, 30000, hold agents; the bounds leave 1000 either way for the random
    // fill.
    QVERIFY(w.sim->State.Population > 29000 && w.sim->State.Population < 31000);
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Current Population "));
    // The nib's size is written with a space before it, which the comparison has to include.
    QCOMPARE(f.EditNib->text(), QString(" 1"));
    QVERIFY(!f.LabelErrorR->isVisible());
    // The first paint drew the world and its frame and cleared the strip.
    QVERIFY(ViewMatchesWorld(*w.sim));
    QVERIFY(w.sim->Form.WorldFrameDrawn);
    // The strip's corner belongs to its black border, and (200, 60) lies inside, where a cleared
    // plot is gray.
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(0, 0), clBlack);
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(200, 60), clGray);
}

// Goes one step further than ViewMatchesWorld: it grabs the whole form and so also covers the way
// from the kept pictures to the widgets, and where those widgets lie.
void TForm1Test::theScreenShowsTheModelsPixels()
{
    Window w;
    TForm1& f = *w.form;
    const QImage screen = f.grab().toImage();
    // Steps of 13 and 17 cells give 16 columns by 12 rows, 192 samples spread over the view,
    // instead of all 40000 cells.
    for (int x = 0; x < kWorldSide; x += 13) {
        for (int y = 0; y < kWorldSide; y += 17) {
            const QColor expected = QColor::fromRgb(kCellColors[testing::CellAt(*w.sim, x, y)]);
            // The view's top-left pixel is (17, 8) on the form, and cell (x, y) begins 2x to the
            // right of it and 2y below. The extra 1 takes the cell's lower right pixel.
            QCOMPARE(screen.pixelColor(17 + 2 * x + 1, 8 + 2 * y + 1), expected);
        }
    }
    QCOMPARE(screen.pixelColor(16, 7), QColor(Qt::black)); // the frame around the view
    // The view is 400 pixels each way, so it ends at (416, 407), and this is the first pixel
    // diagonally past it. The pixel checked before lies diagonally before its first one.
    QCOMPARE(screen.pixelColor(417, 408), QColor(Qt::black));
    // The strip begins at (16, 432) on the form, so this is the strip's own pixel (200, 60), the
    // gray of a cleared plot.
    QCOMPARE(screen.pixelColor(16 + 200, 432 + 60), QColor(128, 128, 128));
    QCOMPARE(screen.pixelColor(5, 5), QColor(228, 214, 192)); // the form
}

// The first frame runs with the settings the window opened with, and the changes are made at its
// yield. The second frame takes them, finds no move it may make, and the Run ends by itself at
// frame 2, far below its limit of 100.
void TForm1Test::settingsChangedDuringARunTakeEffectNextFrame()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0)); // "1c"
    QCOMPARE(w.sim->FrameLimit, 100);
    // The lambda captures by reference, which is sound because the timer fires inside the Run that
    // the click below starts, while this function is still on the stack.
    AtFirstYield([&] {
        // These changes go through keys and clicks so that the controls' own handlers carry them
        // into the simulation, as they do for a user. Setting the simulation's fields here would
        // skip what is being tested.
        QTest::keyClick(f.TrackBarPreference, Qt::Key_End); // 16: no Destination meets it
        Click(f.SpeedButtonTong);
        Click(f.RadioGroup1->item(9));
        Click(f.RadioGroupApplyTo->item(1));
        f.ComboBoxRules->setCurrentIndex(17); // wants 15 to 17 empty cells among 4
        Click(f.CheckBoxRenderEveryMove);
        QCOMPARE(f.EditDestinationNeighbors->text(), QString("16"));
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->State.FrameNumber, 2);
    QCOMPARE(f.EditFrame->text(), QString("2"));
    // The second frame wrote its totals over those of the first, so the zero shows that it ran
    // under the new settings.
    QCOMPARE(f.EditAllMoves->text(), QString("0"));
    // What the form's controls say is read again after the Run: they must still hold the values
    // chosen during it.
    const Settings taken = FormSettings(*w.sim);
    QCOMPARE(taken.preference, 16);
    QCOMPARE(taken.rule, 17);
    QCOMPARE(taken.mobility, 9);
    QCOMPARE(taken.applyTo, 1);
    // The shape is looked up in the state the frames carry along, besides the box and the two
    // latched buttons, because the Run must have taken it over and not merely shown it.
    QCOMPARE(w.sim->State.Carry.NeighborhoodShape, int(Tong));
    QCOMPARE(f.EditNeighborhood->text(), QString("1"));
    QVERIFY(f.SpeedButtonTong->latched());
    QVERIFY(!f.SpeedButtonMoore->latched());
    QVERIFY2(f.CheckBoxRenderEveryMove->isChecked(), "the Run ticks \"Always\" again at its end");
}

void TForm1Test::stopEndsTheRunAtTheNextFrame()
{
    Window w;
    TForm1& f = *w.form;
    QString movesShown;
    AtFirstYield([&] {
        // Read before Stop is pressed. If another frame ran after it, its totals would replace
        // this text, and the comparison after the Run would almost surely fail.
        movesShown = f.EditAllMoves->text();
        Click(f.ButtonStop);
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->State.FrameNumber, 1);
    QVERIFY(!f.Running());
    QCOMPARE(f.EditAllMoves->text(), movesShown);
    // Guards the comparison above: without it, a first frame that made no move, or a box that was
    // never written, would pass as well.
    QVERIFY(movesShown.toInt() > 0);
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Moves per Frame "));
}

void TForm1Test::aSecondRunNestsInTheFirst()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0));
    // Set as the last step of the lambda. A failed check in there returns from the lambda alone,
    // and a timer that never fired would go unnoticed, so the outer function checks the flag too.
    bool nestedRan = false;
    AtFirstYield([&] {
        QVERIFY(f.Running());
        Click(f.ButtonRunRandomCell);
        nestedRan = true;
    });
    Click(f.ButtonRunRandomCell);
    QVERIFY(nestedRan);
    // A Run's limit counts from the frame it starts at. The outer Run makes frame 1, the nested
    // one goes on for 100 more to 101, and the outer one then makes no further frame.
    QCOMPARE(w.sim->State.FrameNumber, 101); // one outer frame, then the nested Run used the budget
    QVERIFY(!f.Running());
}

void TForm1Test::runsNestOnlyUpToTheirBound()
{
    // An auto-clicker presses Run at every yield: the Runs nest up to the bound, every press
    // beyond it is refused with a message, and one Stop ends them all.
    Window w;
    TForm1& f = *w.form;
    // Collects the messages instead of showing them, since a message box would wait for an answer
    // that nobody gives in a test.
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    // The window's own handler is kept and still called at the end of the replacement, so timers
    // and events go on being delivered during these Runs.
    const auto yield = w.sim->ProcessMessages;
    int presses = 0, deepest = 0;
    w.sim->ProcessMessages = [&] {
        // RunsUnderway is read at a yield, while the Runs are on the stack; after the last one has
        // returned it is back at 0 and would say nothing about the depth.
        deepest = std::max(deepest, w.sim->RunsUnderway);
        // With a bound of N, the click below starts the first Run and N - 1 of these presses nest
        // one more each. That leaves 6 of the N + 5 presses to be refused, which is the number of
        // messages expected.
        if (presses < kMostRunsUnderway + 5) {
            ++presses;
            // The counter goes up before the click because the click may not return for a long
            // time: the Run it starts yields into this same function, which must see the new
            // count.
            Click(f.ButtonRunRandomCell);
        } else if (presses == kMostRunsUnderway + 5) {
            // Counting once more makes neither branch match from here on, so Stop is pressed once.
            ++presses;
            Click(f.ButtonStop);
        }
        yield();
    };
    Click(f.ButtonRunRandomCell);
    QCOMPARE(deepest, kMostRunsUnderway);
    QCOMPARE(errors.size(), 6);
    for (const QString& error : errors) QCOMPARE(error, QString(kTooManyRuns));
    QCOMPARE(w.sim->RunsUnderway, 0);
    QVERIFY(!f.Running());
    // Each Run made one frame before the next nested in it; the Stop ended them all.
    QCOMPARE(w.sim->State.FrameNumber, kMostRunsUnderway + 6);
    // The replacement holds references to this function's counters, so it is taken out when its
    // work is done. The Run that follows must then make its full 100 frames, which shows that the
    // earlier Stop does not linger.
    w.sim->ProcessMessages = yield;
    Click(f.RadioGroupRunTo->item(0));
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->State.FrameNumber, kMostRunsUnderway + 6 + 100);
}

// The boxes of the totals serve two purposes, agents counted and moves made, and the group's title
// says which. Count writes the first at a yield, and the next frame's end writes the second over
// it.
void TForm1Test::countAgentsShowsCountsUntilTheNextFrame()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0));
    // Both texts are taken inside the yield because the frames that follow overwrite them.
    QString titleAtYield, allAtYield;
    AtFirstYield([&] {
        Click(f.ButtonCountAgents);
        titleAtYield = f.GroupBoxTotalNumbers->title();
        allAtYield = f.EditAllMoves->text();
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(titleAtYield, QString(" Current Population "));
    // The count was read after frame 1 and the population after the Run. They agree because a move
    // takes an agent to another cell and neither adds nor removes one.
    QCOMPARE(allAtYield, QString::number(w.sim->State.Population));
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Moves per Frame "));
    // The view and the strip after the Run: every cell as the World holds it, and the last
    // frame's all-moves point in its column.
    QVERIFY(ViewMatchesWorld(*w.sim));
    // The plot is 400 columns wide and starts again from the left when it is full: frame 100 is in
    // column 100, and frame 405 would be in column 5.
    const int column = int(w.sim->State.FrameNumber % 400);
    // One row stands for 100 moves, counted upwards from row 118, with the remainder dropped: 2570
    // moves give 118 - 25 = row 93.
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(column, 118 - w.sim->MovesAll / 100), clWhite);
    const QImage strip = f.PaintBoxStats->grab().toImage();
    QCOMPARE(strip.pixelColor(column, 118 - w.sim->MovesAll / 100), QColor(Qt::white));
}

void TForm1Test::paintingWithTheMouse_data()
{
    // The columns are declared before the rows, and each row must give values of just these types
    // in this order, or QTest stops with an error.
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRect>("cells"); // the painted cells, as a rectangle of cells
    QTest::newRow("size 1 at the center") << 1 << QPoint(200, 201) << QRect(100, 100, 1, 1);
    // Pixel (20, 20) is in cell (10, 10). A nib of size s above 1 covers 2(s - 1) cells each way,
    // from s - 1 before the pressed cell to s - 2 after it: here cells 9 and 10.
    QTest::newRow("size 2 at the center") << 2 << QPoint(20, 20) << QRect(9, 9, 2, 2);
    QTest::newRow("size 3 at the center") << 3 << QPoint(21, 21) << QRect(8, 8, 4, 4);
    QTest::newRow("size 10 at the center") << 10 << QPoint(200, 200) << QRect(91, 91, 18, 18);
    // Around cell (0, 0) size 3 would cover cells -2 to 1. What lies outside the World is cut off
    // and does not come in again at the other side, so 0 and 1 are left.
    QTest::newRow("size 3 at the top-left corner") << 3 << QPoint(1, 1) << QRect(0, 0, 2, 2);
    // Pixel 399 is in row 199, the last one. Size 10 would cover rows 190 to 207, of which 10 are
    // inside, while the 18 columns from 41 to 58 all are.
    QTest::newRow("size 10 at the bottom edge") << 10 << QPoint(100, 399) << QRect(41, 190, 18, 10);
}

void TForm1Test::paintingWithTheMouse()
{
    QFETCH(int, size);
    QFETCH(QPoint, pixel);
    QFETCH(QRect, cells);
    Window w;
    TForm1& f = *w.form;
    // With the World empty, whatever is yellow afterwards has been painted, and the population is
    // the number of painted cells.
    Click(f.ButtonEmptyWorld);
    f.TrackBarNib->setValue(size);
    QCOMPARE(f.EditNib->text(), QString(" %1").arg(size));
    Click(f.ShapeYellow);
    QTest::mousePress(f.PaintBox, Qt::LeftButton, {}, pixel);
    QCOMPARE(w.sim->State.Population, 0); // recounted only at the release
    QTest::mouseRelease(f.PaintBox, Qt::LeftButton, {}, pixel);
    QCOMPARE(w.sim->State.Population, cells.width() * cells.height());
    QCOMPARE(f.EditPopulation->text(), QString::number(cells.width() * cells.height()));
    // Compares both ways at once: a cell inside the rectangle that stayed empty fails, and so does
    // a cell outside it that was painted.
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y) QCOMPARE(testing::CellAt(*w.sim, x, y) == CellYellow, cells.contains(x, y));
    const QImage view = f.PaintBox->grab().toImage();
    // The top left pixel of the rectangle's first cell, taken from the widget, shows that painting
    // reaches the screen without a render being asked for.
    QCOMPARE(view.pixelColor(2 * cells.left(), 2 * cells.top()), QColor(Qt::yellow));
}

void TForm1Test::aDragLeavingTheViewPaintsInsideOnly()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.ButtonEmptyWorld);
    f.TrackBarNib->setValue(3);
    Click(f.ShapeCyan);
    SendMouse(f.PaintBox, QEvent::MouseButtonPress, { 390, 100 }, Qt::LeftButton); // cell (195, 50)
    // Wipes what the press has painted while the button is still down. The cells counted from here
    // on come from the moves, and the drag goes on regardless.
    Click(f.ButtonEmptyWorld);
    SendMouse(f.PaintBox, QEvent::MouseMove, { 401, 100 }, Qt::LeftButton); // cell 200
    // Pixel 401 falls in column 200, one past the last. Size 3 around (200, 50) covers columns 198
    // to 201 and rows 48 to 51; two columns by four rows are inside, 8 cells.
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 8); // columns 198 and 199, rows 48..51
    QCOMPARE(testing::CellAt(*w.sim, 198, 48), int(CellCyan));
    QCOMPARE(testing::CellAt(*w.sim, 0, 50), int(CellEmpty)); // no wrap
    SendMouse(f.PaintBox, QEvent::MouseMove, { 390, 100 }, Qt::LeftButton); // the press's cell
    // A drag back over the cell of the press paints one cell and not the whole nib, so the count
    // goes from 8 to 9.
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 9); // that cell only
    SendMouse(f.PaintBox, QEvent::MouseButtonRelease, { 390, 100 }, Qt::NoButton);
    // The population is counted anew at the release, so it takes in the cells of all the moves
    // before it.
    QCOMPARE(w.sim->State.Population, 9);
    SendMouse(f.PaintBox, QEvent::MouseMove, { 100, 100 }, Qt::NoButton);
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 9); // no painting after the release
}

void TForm1Test::swatchesColorTheNib()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.ShapeBlack);
    // There is no code for black as such: painting with the black swatch writes empty cells and so
    // works as an eraser.
    QCOMPARE(w.sim->NibCode, int(CellEmpty));
    QCOMPARE(f.EditNib->palette().color(QPalette::Base), QColor(Qt::black));
    // The text turns white on the black swatch, as black digits could not be read there, and it
    // has to turn back to black on a light color, which is checked after the gray swatch.
    QCOMPARE(f.EditNib->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(f.ShapeDrawColor->brushColor(), QColor(Qt::black));
    QTest::mouseClick(f.ShapeGray, Qt::RightButton); // any button
    QCOMPARE(w.sim->NibCode, int(CellSilver));
    QCOMPARE(f.EditNib->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(f.EditNib->palette().color(QPalette::Text), QColor(Qt::black));
}

void TForm1Test::aRefusedFillShowsTooMany()
{
    Window w;
    TForm1& f = *w.form;
    // A fingerprint of all the cells is enough here, as the test asks whether anything changed and
    // not what.
    const auto before = testing::WorldHash(*w.sim);
    // Moving a population slider makes the next Fill take its shares from the sliders instead of
    // the chosen preset. With two of them at their upper end, the shares ask for more than the
    // World can hold.
    QTest::keyClick(f.TrackBarCyanPop, Qt::Key_End);
    QTest::keyClick(f.TrackBarMagentaPop, Qt::Key_End);
    Click(f.ButtonFillWorld);
    QVERIFY(f.LabelErrorR->isVisible());
    QVERIFY(f.LabelErrorY->isVisible());
    // A refusal also puts the sliders back to 0, including the one for empty cells, which was not
    // touched here.
    QCOMPARE(f.TrackBarCyanPop->value(), 0);
    QCOMPARE(f.TrackBarEmptyPop->value(), 0);
    QCOMPARE(testing::WorldHash(*w.sim), before);
    QCOMPARE(f.EditFrame->text(), QString("0"));
    // Choosing a preset sets the sliders to its shares and lets the next Fill go through, which
    // also takes the error labels away.
    f.ComboBoxFill->setCurrentIndex(3);
    Click(f.ButtonFillWorld);
    QVERIFY(!f.LabelErrorR->isVisible());
    QCOMPARE(f.TrackBarSilverPop->value(), 20);
    // A share of 20 percent is about 8000 of the 40000 cells. The bound lies 1000 lower to allow
    // for the random fill.
    QVERIFY(testing::CodeCounts(*w.sim)[CellSilver] > 7000);
}

void TForm1Test::onlyAWholeRepaintRedrawsTheWorldAndClearsThePlot()
{
    Window w;
    TForm1& f = *w.form;
    // A red mark in the plot and a cell changed behind the view's back: neither shows on a
    // control. The mark lasts until the plot is cleared, and the cell appears in the view when the
    // World is drawn again, so the two tell whether the form's paint has run.
    w.sim->Form.PaintBoxStats.SetPixel(50, 50, clRed);
    testing::SetCell(*w.sim, 0, 0, CellBarrier);
    Click(f.ButtonCountAgents); // a child updates
    // repaint() paints at once, without waiting for the event loop, so the check that follows sees
    // its effect. Painting a child must leave the plot alone, or every update of a box would wipe
    // the curves.
    f.EditAllMoves->repaint();
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clRed);
    f.repaint(); // the whole window
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clGray);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(0, 0), clWhite);
    w.sim->Form.PaintBoxStats.SetPixel(50, 50, clRed);
    // A double click on the strip is the other way to clear the plot; the mark is planted again
    // because the repaint has just removed it.
    QTest::mouseDClick(f.PaintBoxStats, Qt::LeftButton);
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clGray);
}

void TForm1Test::anExposureOrAResizeIsTheFormsPaint()
{
    // Uncovering part of the window, restoring it and resizing it all run the form's paint.
    Window w;
    TForm1& f = *w.form;
    // Exposures come from the platform to the window behind the widget, so the events below are
    // sent to that QWindow and not to the form.
    QWindow* window = f.windowHandle();
    QVERIFY(window);
    // Each case gives a name for the failure message and the action to run. The loop plants its
    // marks before the action, so a case needs no set-up of its own.
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "a partial exposure",
            [&] {
                QExposeEvent exposed(QRegion(10, 10, 30, 30));
                QCoreApplication::sendEvent(window, &exposed);
            } },
        { "a whole exposure",
            [&] {
                QExposeEvent exposed(QRegion(QRect(QPoint(), window->size())));
                QCoreApplication::sendEvent(window, &exposed);
            } },
        { "a resize",
            [&] {
                f.resize(f.width() + 20, f.height() + 10);
                // A resize queues its paint; without this the checks would look before it has run.
                QCoreApplication::processEvents();
            } },
    };
    for (const auto& [name, happen] : cases) {
        w.sim->Form.PaintBoxStats.SetPixel(50, 50, clRed);
        testing::SetCell(*w.sim, 3, 4, CellBarrier);
        happen();
        // The partial exposure covers a 30 x 30 corner of the window, far from the plot, and still
        // has to clear it: any exposure runs the form's whole paint.
        QVERIFY2(w.sim->Form.PaintBoxStats.Pixel(50, 50) == clGray, name);
        QVERIFY2(w.sim->Form.PaintBox.Pixel(6, 8) == clWhite, name);
        testing::SetCell(*w.sim, 3, 4, CellEmpty);
    }
}

void TForm1Test::closingDuringARunStopsIt()
{
    Window w;
    TForm1& f = *w.form;
    // Qt would otherwise take the closing of the last visible window as a request to quit. The
    // setting belongs to the application, so it stays for the tests that run after this one.
    QApplication::setQuitOnLastWindowClosed(false);
    // close() hides the form but does not delete it here, as the fixture owns it. The Run that is
    // on the stack can return through it, and the checks below may still read it.
    AtFirstYield([&] { f.close(); });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->State.FrameNumber, 1);
    QVERIFY(!f.isVisible());
    QVERIFY(!f.Running());
}

void TForm1Test::theSaveDialogsChosenTypeDecidesTheFormat_data()
{
    // The chosen type and the typed name together decide. The NumPy type adds ".npy" unless the
    // name already ends so, which makes "world.txt" into "world.txt.npy". The text type leaves the
    // name as it is, but a name ending in ".npy" is still written as a NumPy array.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("npy");
    QTest::newRow("NumPy type, a bare name") << "NumPy array (*.npy)"
                                             << "world"
                                             << "world.npy" << true;
    QTest::newRow("NumPy type, the ending typed") << "NumPy array (*.npy)"
                                                  << "world.npy"
                                                  << "world.npy" << true;
    QTest::newRow("NumPy type, another ending") << "NumPy array (*.npy)"
                                                << "world.txt"
                                                << "world.txt.npy" << true;
    QTest::newRow("text type, a bare name") << "World text file (*.txt *)"
                                            << "world"
                                            << "world" << false;
    QTest::newRow("text type, an .npy name") << "World text file (*.txt *)"
                                             << "world.npy"
                                             << "world.npy" << true;
}

// The real dialog, answered as a user would: the type chosen, a name typed, Save.
void TForm1Test::theSaveDialogsChosenTypeDecidesTheFormat()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, npy);
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    bool answered = false;
    // Runs from a timer, inside the event loop the dialog keeps while Save waits for it. It refers
    // to itself by reference to be able to try again, so it has to be a named variable that lives
    // until the dialog is closed.
    std::function<void()> answer = [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
        // The dialog may not be on the screen yet when the timer fires; the search is repeated
        // every 20 ms until it is.
        if (!dialog) {
            QTimer::singleShot(20, answer);
            return;
        }
        // Sets the folder, so that the bare name typed below ends up in the temporary one.
        dialog->setDirectory(QString::fromStdString(dir.Path()));
        dialog->selectNameFilter(type);
        // Typed into the name box, as a user does.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(typed);
        answered = true;
        // accept() is protected in QFileDialog and is called by name through the meta-object,
        // which is what its Save button comes down to.
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) dialog->reject(); // never left waiting: the checks below fail
    };
    // Armed before the click, since the click returns once the dialog has been closed, and nothing
    // after it could answer the dialog.
    QTimer::singleShot(20, answer);
    Click(f.ButtonSave);
    QVERIFY(answered);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
    const std::string path = dir.File(written.toStdString());
    std::ifstream in(path, std::ios::binary);
    QVERIFY2(in, path.c_str());
    // Six zero bytes to read into. A file shorter than that leaves the rest at zero, which cannot
    // be mistaken for the six bytes every .npy file begins with.
    std::string first(6, '\0');
    in.read(first.data(), 6);
    QCOMPARE(first == "\x93NUMPY", npy);
    // Nothing else was written beside it.
    int files = 0;
    // Adds 1 for each regular file. A second one would be a leftover, or the World written under
    // the bare name as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
    QCOMPARE(files, 1);
}

void TForm1Test::saveAndOpenThroughTheButtons()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    const QString path = QString::fromStdString(dir.File("world.txt"));
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    // Takes the place of both file dialogs, so Save and Open use the same path and no dialog waits
    // for an answer.
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(path); };
    // A copy of the cells, not a reference, as the World itself is emptied and loaded again below.
    const WorldGrid saved = w.sim->State.World.Grid();
    Click(f.ButtonSave);
    Click(f.ButtonEmptyWorld);
    // Any number but 0 would do: the check after Open can then tell a frame count set back from
    // one that was 0 all along.
    w.sim->State.FrameNumber = 7;
    Click(f.ButtonOpen);
    QVERIFY(errors.isEmpty());
    QVERIFY(w.sim->State.World == saved);
    QCOMPARE(f.EditFrame->text(), QString("0"));
    QCOMPARE(f.EditPopulation->text(), QString::number(w.sim->State.Population));
    QVERIFY(w.sim->State.Population > 0);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(200, 200), clBlack); // still the killed world's picture
    // Open changes the World and the boxes but leaves the picture as it was. The user asks for the
    // new picture with this button, and from then on view and World agree again.
    Click(f.ButtonRenderWorld);
    QVERIFY(ViewMatchesWorld(*w.sim));

    // A cancelled open changes no cell but restarts the frame count.
    f.ChooseFile = [](TForm1::FileDialog) { return std::optional<QString>(); };
    w.sim->State.FrameNumber = 5;
    Click(f.ButtonOpen);
    QCOMPARE(w.sim->State.FrameNumber, 0);
    QVERIFY(w.sim->State.World == saved);
}

void TForm1Test::aFileThatCannotBeUsedIsReportedInAMessage()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    // The first two values are good, so the message must point at the third: values are counted
    // from 1.
    const QString bad = QString::fromStdString(dir.Write("bad.txt", "0 1 x"));
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(bad); };
    const WorldGrid before = w.sim->State.World.Grid();
    Click(f.ButtonOpen);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(bad) && errors[0].contains("value 3"), qPrintable(errors[0]));
    // The file is rejected as a whole. The two good values before the bad one must not have
    // reached the World.
    QVERIFY(w.sim->State.World == before);
    // ChooseFile gives the same text file to this button too, which serves as a file that is no
    // bitmap.
    Click(f.ButtonImportBitmap);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[1].contains("not a readable bitmap"), qPrintable(errors[1]));
    // The failed import must have left no picture behind, so there is nothing to render, and that
    // is said as well.
    Click(f.ButtonRenderBitmap);
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors[2].contains("No bitmap is loaded"), qPrintable(errors[2]));
}

void TForm1Test::aFifoIsRefusedAtOnce()
{
    // Nobody writes or reads the FIFO: opening it the way a plain open does would wait for
    // ever, with the window frozen. Each button says why at once and changes nothing.
    testing::TempDir dir;
    const std::string fifo = dir.File("fifo");
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(QString::fromStdString(fifo)); };
    const WorldGrid before = w.sim->State.World.Grid();
    Click(f.ButtonOpen);
    Click(f.ButtonImportBitmap);
    Click(f.ButtonSave);
    // One message for each button, in the order of the clicks. Open and Import turn the FIFO down
    // for what it is. Save may write to a FIFO, and is refused because no reader has it open.
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors[0].endsWith("cannot open it: it is not a regular file"), qPrintable(errors[0]));
    QVERIFY2(errors[1].endsWith("cannot open it: it is not a regular file"), qPrintable(errors[1]));
    QVERIFY2(errors[2].endsWith("cannot write it: no program is reading it"), qPrintable(errors[2]));
    QVERIFY(w.sim->State.World == before);
    QVERIFY(f.Bitmap().picture.Empty());
}

void TForm1Test::aSaveIntoAFifoNeverHoldsOrKillsTheWindow_data()
{
    // The text of a World is about 80 KB, more than the 64 KB a Linux pipe takes by default before
    // somebody reads. A Save to a reader that takes nothing therefore has to wait, and the rows
    // differ in how that wait ends.
    QTest::addColumn<long>("takes"); // bytes the reader takes before it leaves; -1: all
    QTest::addColumn<bool>("stays"); // the reader holds the FIFO open after taking them
    QTest::addColumn<QString>("says"); // the message; empty: saved
    QTest::addColumn<bool>("stop"); // Stop is clicked while the Save waits
    QTest::newRow("a reader that takes it all") << -1L << false << QString() << false;
    // The reader closes its end with most of the text still to come, and the next write fails with
    // EPIPE; with SIGPIPE ignored that becomes a message.
    QTest::newRow("a reader that leaves after 100 bytes") << 100L << false << QString("writing failed: Broken pipe") << false;
    QTest::newRow("a reader that holds it open and reads nothing")
        << 0L << true << QString("writing failed: the program reading it took nothing for 2 seconds") << false;
    QTest::newRow("Stop while a reader reads nothing") << 0L << true << QString("writing stopped") << true;
}

void TForm1Test::aSaveIntoAFifoNeverHoldsOrKillsTheWindow()
{
    QFETCH(long, takes);
    QFETCH(bool, stays);
    QFETCH(QString, says);
    QFETCH(bool, stop);
    testing::TempDir dir;
    const std::string fifo = dir.File("fifo");
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(QString::fromStdString(fifo)); };
    const WorldGrid before = w.sim->State.World.Grid();
    // The reader is there before the Save opens the FIFO.
    const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(readEnd >= 0);
    std::string read;
    // The reader needs a thread of its own, because the click below keeps this one busy until the
    // Save is over. With `takes` at 0 the loop is not entered, and the thread only leaves the FIFO
    // full or closed.
    std::thread reader([&] {
        char chunk[4096];
        while (takes < 0 || long(read.size()) < takes) {
            // The read end does not block, so a read before the Save has begun would return
            // nothing and look like the end. poll waits for data first, and gives up after 10
            // seconds so that the thread ends in any case.
            pollfd ready { readEnd, POLLIN, 0 };
            if (poll(&ready, 1, 10000) <= 0) break;
            // Asks for no more than is still to be taken, so the row with 100 stops at 100 bytes
            // exactly. `::read` is the system call; plain `read` is the string above.
            const ssize_t n = ::read(readEnd, chunk, takes < 0 ? sizeof chunk : std::min(sizeof chunk, std::size_t(takes) - read.size()));
            if (n <= 0) break;
            read.append(chunk, std::size_t(n));
        }
        if (!stays) close(readEnd);
    });
    // The window answers while the Save waits: its timers fire, and Stop can be clicked.
    std::vector<std::chrono::steady_clock::duration> answered;
    const auto started = std::chrono::steady_clock::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        answered.push_back(std::chrono::steady_clock::now() - started);
        // The third tick comes about 300 ms after the start, when the FIFO is full and the Save is
        // waiting.
        if (stop && answered.size() == 3) Click(f.ButtonStop);
    });
    ticks.start(100);
    Click(f.ButtonSave);
    const auto took = std::chrono::steady_clock::now() - started;
    ticks.stop();
    // Joined before any check: a failed one returns from the function, and destroying a thread
    // that was not joined ends the program. The join also makes it correct to use `read` and
    // `readEnd` here again.
    reader.join();
    if (stays) close(readEnd);
    QVERIFY2(took < std::chrono::seconds(10), "the Save held the window");
    if (stays) {
        QVERIFY2(answered.size() >= 2, "the window did not answer while the Save waited");
        // The timer ticks every 100 ms. Gaps up to 700 ms allow for a busy machine, but a Save
        // that blocked for its full 2 seconds would show as one long gap.
        for (std::size_t k = 1; k < answered.size(); ++k)
            QVERIFY2(answered[k] - answered[k - 1] < std::chrono::milliseconds(700), "a wait without answer");
    }
    // Less than the 2 seconds after which the Save gives up by itself, so a Save that ends in this
    // time was ended by Stop.
    if (stop) QVERIFY2(took < std::chrono::milliseconds(1500), "Stop did not end the wait");
    if (says.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(read == WorldText(before));
    } else {
        QCOMPARE(errors.size(), 1);
        // The message begins with the path and ends with the reason; what stands between them is
        // left open.
        QVERIFY2(errors[0].startsWith(QString::fromStdString(fifo) + ": ") && errors[0].endsWith(says), qPrintable(errors[0]));
    }
    QVERIFY(w.sim->State.World == before);
    QVERIFY(f.isVisible());
}

void TForm1Test::aSaveOverTheFileSizeLimitIsRefusedLeavingNoTemporary()
{
    testing::TempDir dir;
    const std::string path = dir.Write("world.txt", "old");
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(QString::fromStdString(path)); };
    // The limits as they were, to be put back after the click. They hold for the whole process, so
    // the tests that follow would run under the small one too.
    rlimit was {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit limit = was;
    // Lowers the soft limit and leaves the hard one alone, since an ordinary process may raise the
    // soft limit again but not the hard one.
    limit.rlim_cur = 40 * 1024; // as `ulimit -f 40`; a World's text is twice that
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Click(f.ButtonSave);
    // Put back before the first check, because a failed check returns at once and would leave the
    // limit in force.
    setrlimit(RLIMIT_FSIZE, &was);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0], QString::fromStdString(path) + ": writing failed: File too large");
    // The old content must still be there whole: the new text may take its place only after it has
    // been written completely.
    QCOMPARE(testing::ReadAll(path), std::string("old"));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    // The old file and nothing else. What had been written up to the limit has been removed.
    QCOMPARE(files, 1);
}

void TForm1Test::aFileOfAnotherSideIsRefusedFromItsFirstBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("first"); // the file's first bytes; the rest is 268 MB of zero bytes
    QTest::addColumn<QString>("says");
    // The header of the .npy file `quorvale-cli --side 16384 --save` writes.
    std::string header = "{'descr': '|u1', 'fortran_order': False, 'shape': (16384, 16384), }";
    // An .npy file keeps magic, version, length and header together at a multiple of 64 bytes.
    // Here 10 bytes come before the header's 67 characters and a newline after them, 78 in all, so
    // 50 blanks bring it to 128. The outer remainder turns a padding of 64 into none.
    header.append((64 - (10 + header.size() + 1) % 64) % 64, ' ');
    header += '\n';
    // The length 8 is given because the version ends in a zero byte, where a plain C string would
    // stop. The header's length follows as two bytes, low one first; it is 118 here, so the high
    // one is 0.
    const std::string npy = std::string("\x93NUMPY\x01\x00", 8) + char(header.size()) + '\0' + header;
    QTest::newRow("an .npy file of side 16384") << "big.npy" << QByteArray::fromStdString(npy) << "a world of side 16384, not of side 200";
    // 8 MB of blanks, far more than the reader accepts in a row. The digits of the next row are
    // likewise far more than a number may have. Both show that reading gives up early instead of
    // going on to the end.
    QTest::newRow("a text file of blanks") << "blanks.txt" << QByteArray(8 << 20, ' ')
                                           << "reading gave up after 0 values, at more than 1048576 blanks in a row; a world needs 40000";
    QTest::newRow("a text file of one long number") << "zeros.txt" << QByteArray(8 << 20, '0') << "value 1: a number of more than 20 digits";
}

void TForm1Test::aFileOfAnotherSideIsRefusedFromItsFirstBytes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, first);
    QFETCH(QString, says);
    testing::TempDir dir;
    const std::string path = dir.Write(name.toStdString(), first.toStdString());
    // Extends the file by 16384 x 16384 = 268435456 zero bytes, the cells a World of that side
    // would have.
    QCOMPARE(truncate(path.c_str(), off_t(first.size()) + off_t(16384) * 16384), 0); // sparse: nothing on disk
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(QString::fromStdString(path)); };
    const WorldGrid before = w.sim->State.World.Grid();
    // The count of bytes read goes up for the process as a whole, so the difference around the
    // click is what Open has read.
    const long long readBefore = testing::BytesReadSoFar();
    Click(f.ButtonOpen);
    const long long read = testing::BytesReadSoFar() - readBefore;
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QString::fromStdString(path) + ": ") && errors[0].contains(says), qPrintable(errors[0]));
    // The shift is done before the comparison, so the bound is 2 MB. That leaves room for the 1 MB
    // of blanks the reader goes through before giving up, and is a small part of the file.
    QVERIFY2(read < 2 << 20, qPrintable(QString("read %1 bytes of the file").arg(read)));
    QVERIFY(w.sim->State.World == before);
}

void TForm1Test::theProgramSurvivesWritesAndSaysWhatItCannotDo()
{
    // Started as a user starts it: it ignores the signals a failed write sends.
    {
        // Nothing waits for this program, which would run on by itself. Child's destructor kills
        // it and collects it at the end of the block, also when a check fails.
        testing::Child window({ QUORVALE_WINDOW_PROGRAM });
        // One bit for each signal, at its number less one, as the mask in /proc has them. Both
        // bits must be set for the comparison below to hold.
        constexpr unsigned long long kWriteSignals = 1ULL << (SIGPIPE - 1) | 1ULL << (SIGXFSZ - 1);
        bool ignored = false;
        // Looks up to 200 times, 50 ms apart, which gives a slow start about 10 seconds and a
        // quick one no needless wait.
        for (int tries = 0; tries < 200 && !ignored; ++tries) {
            ignored = (IgnoredSignals(window.Pid()) & kWriteSignals) == kWriteSignals;
            if (!ignored) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        QVERIFY2(ignored, "SIGPIPE and SIGXFSZ are not ignored");
    }
    // Exit code 2 goes with arguments that are not understood and 1 with a missing display. Child
    // does not search PATH, hence the full path of env, which takes the display's variables away
    // and then becomes the program, so the exit code is the program's own.
    const struct {
        std::vector<std::string> command;
        int exitCode;
        const char* says;
    } refusals[] = {
        { { QUORVALE_WINDOW_PROGRAM, "--seed", "5", "nosuchfile.txt" }, 2,
            "quorvale: not understood: --seed 5 nosuchfile.txt (quorvale --help lists what is)\n" },
        { { "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUORVALE_WINDOW_PROGRAM }, 1,
            "quorvale: no display to show the window on: DISPLAY is not set (quorvale-cli runs without one)\n" },
        // Without a display an argument it does not understand is still said first, and Qt's own
        // options (a value apart or after "=") are understood.
        { { "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUORVALE_WINDOW_PROGRAM, "--seed", "5" }, 2,
            "quorvale: not understood: --seed 5 (quorvale --help lists what is)\n" },
        { { "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUORVALE_WINDOW_PROGRAM, "-style", "Fusion",
              "--stylesheet=none.qss", "-reverse", "-reverse=1" },
            2, "quorvale: not understood: -reverse=1 (quorvale --help lists what is)\n" },
        { { "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", QUORVALE_WINDOW_PROGRAM, "-style", "Fusion",
              "-reverse" },
            1, "quorvale: no display to show the window on: DISPLAY is not set (quorvale-cli runs without one)\n" },
    };
    for (const auto& r : refusals) {
        testing::Child program(r.command);
        const testing::Child::Ended ended = program.Wait();
        // An end by a signal leaves the exit code at -1, so a crash cannot pass for a refusal.
        QCOMPARE(ended.exitCode, r.exitCode);
        // Qt may say something of its own first (an unset XDG_RUNTIME_DIR); the program's line ends it.
        QVERIFY2(QString::fromStdString(ended.err).endsWith(r.says), ended.err.c_str());
    }
}

void TForm1Test::theWindowCarriesTheProgramsIcon()
{
    const QIcon icon = AppIcon();
    // The smallest size in common use and a large one: the icon must come in the size asked for
    // and have something on it in both.
    for (const int size : { 16, 256 }) {
        const QImage picture = icon.pixmap(size).toImage();
        QCOMPARE(picture.width(), size);
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) opaque += qAlpha(picture.pixel(x, y)) == 255;
        // A quarter of the pixels is 64 at size 16 and 16384 at size 256. A pixmap that stayed
        // transparent has no opaque pixel at all.
        QVERIFY2(opaque > size * size / 4, "the icon is not drawn");
    }
}

void TForm1Test::importRenderAndBmpToScreen()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    QImage picture(200, 200, QImage::Format_RGB888);
    picture.fill(Qt::black);
    // One white column on black. A mistake in scale, or x and y exchanged, moves or turns the line
    // and shows in the pixels checked below.
    for (int y = 0; y < 200; ++y) picture.setPixelColor(3, y, Qt::white);
    const QString path = QString::fromStdString(dir.File("p.bmp"));
    QVERIFY(picture.save(path, "BMP"));
    // Answers the dialog for pictures and cancels any other kind, so a button that asked for the
    // wrong dialog would load nothing.
    f.ChooseFile = [&](TForm1::FileDialog dialog) { return dialog == TForm1::FileDialog::OpenPicture ? std::optional<QString>(path) : std::nullopt; };
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    Click(f.ButtonImportBitmap);
    QVERIFY(errors.isEmpty());
    // The picture is shown at one view pixel for each of its own, while a cell takes two. Its
    // column 3 is therefore at x = 3, and x = 2 beside it is black.
    QCOMPARE(f.PaintBox->grab().toImage().pixelColor(3, 50), QColor(Qt::white));
    QCOMPARE(w.sim->Form.PaintBox.Pixel(2, 50), clBlack);
    Click(f.ButtonRenderWorld);
    // Rendering the World covers the picture again. The import has changed what the view shows but
    // no cell.
    QVERIFY(ViewMatchesWorld(*w.sim));
    // Draws the picture kept from the import, without choosing a file again.
    Click(f.ButtonRenderBitmap);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(3, 50), clWhite);
    Click(f.ButtonBMPtoScreen);
    // A pixel becomes a cell: the white column turns into 200 barriers, one in each row, and black
    // into empty cells. Barriers are no agents, so the population is 0.
    QCOMPARE(testing::CodeCounts(*w.sim)[CellBarrier], 200);
    QCOMPARE(w.sim->State.Population, 0);
    QCOMPARE(f.EditPopulation->text(), QString("0"));
    QVERIFY(ViewMatchesWorld(*w.sim));
}

// A press, a move or a release as Qt delivers it; the second press of a quick double click
// comes as a double-click event.
enum class Mouse { Press, SecondPress, DragTo, Release };

void TForm1Test::everyPressOnTheWorldViewPaints_data()
{
    // `kinds` holds Mouse values as numbers and runs in step with `pixels`: event i of a row
    // happens at pixel i, so both lists must have the same length.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<QPoint>>("pixels");
    QTest::addColumn<QList<QPoint>>("cells"); // the cells painted, in any order
    const int press = int(Mouse::Press), second = int(Mouse::SecondPress), drag = int(Mouse::DragTo), release = int(Mouse::Release);
    QTest::newRow("a single click") << QList<int> { press, release } << QList<QPoint> { { 20, 20 }, { 20, 20 } } << QList<QPoint> { { 10, 10 } };
    QTest::newRow("a quick double click at two cells")
        << QList<int> { press, release, second, release } << QList<QPoint> { { 20, 20 }, { 20, 20 }, { 24, 20 }, { 24, 20 } }
        << QList<QPoint> { { 10, 10 }, { 12, 10 } };
    // The drag jumps from pixel row 20 to 30 and on to 40, which is cell rows 10, 15 and 20. A
    // move paints where it arrives, and the cells in between stay empty.
    QTest::newRow("a quick click, then a press and drag") << QList<int> { press, release, second, drag, drag, release }
                                                          << QList<QPoint> { { 20, 20 }, { 20, 20 }, { 22, 20 }, { 22, 30 }, { 22, 40 }, { 22, 40 } }
                                                          << QList<QPoint> { { 10, 10 }, { 11, 10 }, { 11, 15 }, { 11, 20 } };
}

void TForm1Test::everyPressOnTheWorldViewPaints()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QList<QPoint>, pixels);
    QFETCH(QList<QPoint>, cells);
    Window w;
    TForm1& f = *w.form;
    Click(f.ButtonEmptyWorld);
    Click(f.ShapeYellow);
    for (int i = 0; i < kinds.size(); ++i) {
        switch (Mouse(kinds[i])) {
        case Mouse::Press: SendMouse(f.PaintBox, QEvent::MouseButtonPress, pixels[i], Qt::LeftButton); break;
        // If the view handled plain presses alone, the second press of a quick double click would
        // paint nothing and the drag after it would not begin.
        case Mouse::SecondPress: SendMouse(f.PaintBox, QEvent::MouseButtonDblClick, pixels[i], Qt::LeftButton); break;
        case Mouse::DragTo: SendMouse(f.PaintBox, QEvent::MouseMove, pixels[i], Qt::LeftButton); break;
        case Mouse::Release: SendMouse(f.PaintBox, QEvent::MouseButtonRelease, pixels[i], Qt::NoButton); break;
        }
    }
    // The number of yellow cells and the check of every listed one together mean that these cells
    // are painted and no others, as no row lists a cell twice.
    QCOMPARE(testing::CodeCounts(*w.sim)[CellYellow], int(cells.size()));
    for (QPoint c : cells) QCOMPARE(testing::CellAt(*w.sim, c.x(), c.y()), int(CellYellow));
    QCOMPARE(w.sim->State.Population, int(cells.size()));
}

void TForm1Test::aProgramWriteReplacesTypedText_data()
{
    // Each edit the program writes, and a write of the text it showed before the typing.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<std::function<void(TForm1&)>>("write");
    // The column holds std::function values, and QTest wants a value of exactly that type, so the
    // lambdas are converted where the rows are made.
    const auto countAgents = [](TForm1& f) { Click(f.ButtonCountAgents); };
    for (const char* edit : { "EditCyanMoves", "EditMagentaMoves", "EditYellowMoves", "EditSilverMoves", "EditAllMoves" })
        QTest::newRow(edit) << QString(edit) << std::function<void(TForm1&)>(countAgents);
    QTest::newRow("EditFrame") << QString("EditFrame") << std::function<void(TForm1&)>([](TForm1& f) { Click(f.ButtonEmptyWorld); });
    QTest::newRow("EditPopulation") << QString("EditPopulation") << std::function<void(TForm1&)>([](TForm1& f) {
        QTest::mouseClick(f.PaintBox, Qt::LeftButton, {}, QPoint(1, 1)); // a barrier over an empty cell
    });
    // One step up and one down, 3 to 4 to 3: the last text written is the one from before the
    // typing. An edit that skipped a write because the program's own text had not changed would
    // keep what was typed.
    QTest::newRow("EditDestinationNeighbors") << QString("EditDestinationNeighbors") << std::function<void(TForm1&)>([](TForm1& f) {
        QTest::keyClick(f.TrackBarPreference, Qt::Key_Right);
        QTest::keyClick(f.TrackBarPreference, Qt::Key_Left);
    });
    // The Moore button is latched already. Pressing it again changes no setting but must still
    // write the box.
    QTest::newRow("EditNeighborhood") << QString("EditNeighborhood") << std::function<void(TForm1&)>([](TForm1& f) { Click(f.SpeedButtonMoore); });
    QTest::newRow("EditNib") << QString("EditNib") << std::function<void(TForm1&)>([](TForm1& f) {
        QTest::keyClick(f.TrackBarNib, Qt::Key_Right);
        QTest::keyClick(f.TrackBarNib, Qt::Key_Left);
    });
}

void TForm1Test::aProgramWriteReplacesTypedText()
{
    QFETCH(QString, edit);
    QFETCH(std::function<void(TForm1&)>, write);
    Window w;
    TForm1& f = *w.form;
    // Empties the World and counts it first, so that the boxes hold the very texts that the row's
    // write will produce again.
    Click(f.ButtonEmptyWorld);
    Click(f.ButtonCountAgents);
    auto* box = f.findChild<QLineEdit*>(edit);
    QVERIFY(box);
    const QString before = box->text();
    // Typing where the box takes it; the read-only boxes take the same text another way.
    if (box->isReadOnly()) {
        box->setText("abc");
    } else {
        // Selects the old text, so the typed letters replace it and are not added to it.
        box->selectAll();
        QTest::keyClicks(box, "abc");
    }
    QCOMPARE(box->text(), QString("abc"));
    write(f);
    QCOMPARE(box->text(), before);
}

void TForm1Test::typedTextStaysUntilTheNextWrite()
{
    Window w;
    TForm1& f = *w.form;
    f.EditSilverMoves->selectAll();
    QTest::keyClicks(f.EditSilverMoves, "abc");
    // A swatch and the preference slider write to boxes of their own. A handler that refreshed all
    // the boxes would wipe out the typed text here.
    Click(f.ShapeCyan); // handlers that write other things
    QTest::keyClick(f.TrackBarPreference, Qt::Key_Right);
    QCOMPARE(f.EditSilverMoves->text(), QString("abc"));
    Click(f.RadioGroupRunTo->item(0));
    Click(f.ButtonRunRandomCell); // every frame end writes the moves
    // The World the window starts with has no silver agents, so their moves are 0 in every frame.
    QCOMPARE(f.EditSilverMoves->text(), QString("0"));
}

// The control's name, or its group's name and its text for an item of a radio group.
QString FocusName(QWidget* widget)
{
    // No widget has the focus, for instance while the window is not active. A name for it makes
    // the comparison fail with a readable text instead of a crash.
    if (!widget) return "nothing";
    // The item's text is added because the tests need to know which button of the group has the
    // focus, and the group's name alone would not tell.
    if (auto* group = qobject_cast<RadioGroup*>(widget->parentWidget()))
        return group->objectName() + "/" + static_cast<QRadioButton*>(widget)->text();
    return widget->objectName();
}

void TForm1Test::theTabCycleFollowsTheDesign()
{
    Window w;
    TForm1& f = *w.form;
    QApplication::setActiveWindow(&f);
    // Keyboard focus belongs to the active window; before that, focusWidget() may be null and
    // there would be nothing to send Tab to.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The whole cycle in order. A radio group appears once, with its checked item, since Tab
    // enters a group there and leaves it with the next press. The order follows the design's tab
    // numbers, not the places on the screen.
    const QStringList expected {
        // " Rules " (tab 0): the list, mobility, the bitmap buttons, apply-to, the shape, preference
        "ComboBoxRules",
        "RadioGroup1/200",
        "ButtonImportBitmap",
        "ButtonRenderBitmap",
        "ButtonBMPtoScreen",
        "RadioGroupApplyTo/Destination Only",
        "EditNeighborhood",
        "TrackBarPreference",
        "EditDestinationNeighbors",
        // " Initial Population " (tab 1)
        "ComboBoxFill",
        "ButtonFillWorld",
        "TrackBarCyanPop",
        "TrackBarMagentaPop",
        "TrackBarYellowPop",
        "TrackBarEmptyPop",
        "EditPopulation",
        "ButtonEmptyWorld",
        "TrackBarNib",
        "EditNib",
        "TrackBarSilverPop",
        // " Control " (tab 2): "Always" and "Now" right after Stop
        "ButtonRunRandomCell",
        "ButtonStop",
        "CheckBoxRenderEveryMove",
        "ButtonRenderWorld",
        "RadioGroupRunTo/5k",
        "EditFrame",
        "ButtonOpen",
        "ButtonSave",
        // the totals (tab 3)
        "EditCyanMoves",
        "EditMagentaMoves",
        "EditYellowMoves",
        "EditAllMoves",
        "ButtonCountAgents",
        "EditSilverMoves",
    };
    QCOMPARE(FocusName(QApplication::focusWidget()), expected.front()); // the first control has the focus at start
    QStringList cycle { FocusName(QApplication::focusWidget()) };
    // As many presses as there are stops: the list begins with the control focused at the start,
    // and the last press must come back to it.
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        cycle << FocusName(QApplication::focusWidget());
    }
    QCOMPARE(cycle.mid(0, expected.size()), expected);
    QCOMPARE(cycle.last(), expected.front()); // and round again
    // Going back once from the first control must reach the last one, so the cycle is closed in
    // both directions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(FocusName(QApplication::focusWidget()), expected.last());
    QCOMPARE(w.sim->State.FrameNumber, 0); // no Run started on the way
}

void TForm1Test::tabLandsOnARadioGroupsCheckedItemAndArrowsChoose()
{
    Window w;
    TForm1& f = *w.form;
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // " Run to Frame ": Tab from Now lands on "5k", and Space there changes nothing.
    f.ButtonRenderWorld->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.ButtonRenderWorld, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.RadioGroupRunTo->item(5));
    // Space chooses the focused item. Here it is the checked one already, so the limit must stay
    // as it is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(w.sim->FrameLimit, 5000);
    const struct {
        int key;
        int item;
        // Up and Left go one item back, Down and Right one forward, and the ends are joined: Down
        // from the last item, 5, goes to 0 and a limit of 100, and Up goes from there to 5 again.
        // Each step starts from the item the one before it reached, so their order matters.
        int frameLimit;
    } steps[] = { { Qt::Key_Up, 4, 2000 }, { Qt::Key_Left, 3, 1000 }, { Qt::Key_Right, 4, 2000 }, { Qt::Key_Down, 5, 5000 }, { Qt::Key_Down, 0, 100 },
        { Qt::Key_Up, 5, 5000 } };
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(step.key));
        QCOMPARE(QApplication::focusWidget(), f.RadioGroupRunTo->item(step.item));
        // Focus, check mark and simulation must move together with the arrow; a group that moved
        // the focus alone would leave the old limit in force.
        QVERIFY(f.RadioGroupRunTo->item(step.item)->isChecked());
        QCOMPARE(w.sim->FrameLimit, step.frameLimit);
    }
    // Mobility and apply-to: Tab lands on the checked item, wherever it is.
    Click(f.RadioGroup1->item(7));
    f.ComboBoxRules->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.ComboBoxRules, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.RadioGroup1->item(7));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(w.sim->Form.RadioGroup1Index, 8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.ButtonImportBitmap); // one stop for the whole group
    f.ButtonBMPtoScreen->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.ButtonBMPtoScreen, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.RadioGroupApplyTo->item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(w.sim->Form.RadioGroupApplyToIndex, 1);
}

void TForm1Test::slidersTakeTheDesignsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position"); // from 3, in 0..16
    QTest::newRow("Right") << int(Qt::Key_Right) << 4;
    QTest::newRow("Down") << int(Qt::Key_Down) << 4;
    // A page is 2 steps, and Page Down raises the value, as does Down. Qt's own slider goes the
    // other way for both keys.
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 5;
    QTest::newRow("Left") << int(Qt::Key_Left) << 2;
    QTest::newRow("Up") << int(Qt::Key_Up) << 2;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    QTest::newRow("End") << int(Qt::Key_End) << 16;
}

void TForm1Test::slidersTakeTheDesignsKeys()
{
    QFETCH(int, key);
    QFETCH(int, position);
    Window w;
    TForm1& f = *w.form;
    QCOMPARE(f.TrackBarPreference->value(), 3);
    QTest::keyClick(f.TrackBarPreference, Qt::Key(key));
    QCOMPARE(f.TrackBarPreference->value(), position);
    // One key has to reach three places: the slider, the position kept in the simulation, and the
    // box beside the slider.
    QCOMPARE(w.sim->Form.TrackBarPreference.Position, position);
    QCOMPARE(f.EditDestinationNeighbors->text(), QString::number(position));
    // The population sliders the same way: they switch to percentage fills.
    QTest::keyClick(f.TrackBarSilverPop, Qt::Key_PageDown);
    QCOMPARE(f.TrackBarSilverPop->value(), 2);
    // A population slider has one effect more: the next Fill takes its shares from the sliders and
    // no longer from the preset in the list.
    QCOMPARE(w.sim->FillFromTrackBars, true);
}

void TForm1Test::theStripsLastRowShowsTheForm()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0));
    // The Run comes first, so that the strip has been drawn on; the plot must keep clear of its
    // border and of the row below it.
    Click(f.ButtonRunRandomCell);
    const QImage strip = f.PaintBoxStats->grab().toImage();
    // Rows 0 to 120: the bottom border is in row 119, and the row after it is left in the color of
    // the form.
    QCOMPARE(strip.height(), 121);
    for (int x = 0; x < 401; x += 20) {
        QCOMPARE(strip.pixelColor(x, 120), QColor(228, 214, 192));
        QCOMPARE(strip.pixelColor(x, 119), QColor(Qt::black)); // the border above it
    }
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(400, 120), kFormColor);
}

void TForm1Test::groupBoxesAreDrawnAsDesigned()
{
    Window w;
    TForm1& f = *w.form;
    const QColor group(221, 203, 179);
    // The frame's top line runs at half the height of the caption's text, so it depends on the
    // font: a height of 16 puts it in row 7.
    const int frameTop = QFontMetrics(f.GroupBoxControl->font()).height() / 2 - 1;
    for (QGroupBox* box : f.findChildren<QGroupBox*>()) {
        const QImage image = box->grab().toImage();
        const QColor fill = box->palette().color(QPalette::Window);
        // The frame's top line cuts the caption and lies above every control.
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(child->geometry().top() > frameTop + 1, qPrintable(box->objectName() + ": " + child->objectName()));
        // Taken 4 pixels from the right end, beyond the caption. The line is etched: a gray row
        // with a white one below it.
        QCOMPARE(image.pixelColor(box->width() - 4, frameTop), QColor(128, 128, 128));
        QCOMPARE(image.pixelColor(box->width() - 4, frameTop + 1), QColor(Qt::white));
        // Compared with the box's own palette, because this loop takes in every group box. The
        // loop after it holds the named ones to the designed color.
        QCOMPARE(image.pixelColor(4, box->height() - 4), fill); // inside the frame: the box's color
        QCOMPARE(image.pixelColor(9, frameTop), fill); // the caption's patch cuts the line
    }
    for (QGroupBox* box : { f.GroupBoxControl, f.GroupBoxPopulation, f.GroupBoxRules, f.GroupBoxTotalNumbers, f.GroupBox3 })
        QCOMPARE(box->grab().toImage().pixelColor(4, box->height() - 4), group);
    QCOMPARE(f.RadioGroup1->grab().toImage().pixelColor(4, f.RadioGroup1->height() - 4), group);
    // Between the controls the screen shows the group color, not a shade of it.
    QCOMPARE(f.grab().toImage().pixelColor(439 + 200, 8 + 85), group);
}

void TForm1Test::theFillListShowsEveryItemFromItsStart()
{
    Window w;
    TForm1& f = *w.form;
    // An editable list puts the text of a chosen item into a line edit. With the cursor at its
    // end, a text wider than the box would scroll and hide its beginning.
    QLineEdit* text = f.ComboBoxFill->lineEdit();
    for (int item = 0; item < f.ComboBoxFill->count(); ++item) {
        f.ComboBoxFill->setCurrentIndex(item);
        QCOMPARE(text->text(), f.ComboBoxFill->itemText(item));
        QCOMPARE(text->cursorPosition(), 0);
        // Scrolled to the end, the left edge would show a later character.
        QCOMPARE(text->cursorPositionAt(QPoint(1, text->height() / 2)), 0);
        // A Fill works with the chosen preset and must not move the cursor to the end either.
        Click(f.ButtonFillWorld);
        QCOMPARE(text->cursorPosition(), 0);
    }
    QCOMPARE(f.ComboBoxRules->lineEdit()->cursorPosition(), 0);
}

// Histories through the buttons: the Fill, Kill, Run, painting, Save and Open the user presses,
// in random order with random settings, starting with the one that once lost agents (Fill with
// preset 1, a frame under "200", Fill with preset 0, 20 frames under "1", a frame under "200").
// After each, the World's lists agree with its cells, and the totals' All is the sum of its colors.
void TForm1Test::historiesThroughTheButtonsKeepTheWorldWhole()
{
    testing::TempDir dir;
    // A fresh window for each seed, so a failure depends on its seed alone, and the seed is part
    // of the message.
    for (int seed = 0; seed < 40; ++seed) {
        Window w;
        TForm1& f = *w.form;
        w.sim->CalendarSeconds = [seed] { return seed; };
        // QFAIL marks the test as failed but returns from this lambda alone. The same holds for
        // the checks in `check`: the history goes on after a failure.
        f.ShowError = [](const QString& message) { QFAIL(qPrintable(message)); };
        std::mt19937 random { std::uint32_t(seed) };
        // A number from 0 to n - 1, so n must be at least 1. The plain remainder is fixed by the
        // generator's output, while the standard leaves the results of uniform_int_distribution to
        // each library.
        const auto below = [&random](int n) { return int(random() % std::uint32_t(n)); };
        const auto fill = [&](int preset) {
            f.ComboBoxFill->setCurrentIndex(preset);
            Click(f.ButtonFillWorld);
        };
        // Runs `frames` frames under mobility item `mobility`: Stop is pressed at the last one's
        // yield (a Run may end before, on a frame without a move).
        const auto run = [&](int frames, int mobility) {
            Click(f.RadioGroup1->item(mobility));
            const std::function<void()> yield = w.sim->ProcessMessages;
            int left = frames;
            // Counts down at the yields: with 20 frames the 20th yield brings it to 0 and presses
            // Stop. Later yields go below 0 and press nothing.
            w.sim->ProcessMessages = [&] {
                if (--left == 0) Click(f.ButtonStop);
                yield();
            };
            Click(f.ButtonRunRandomCell);
            // Put back before returning, as the replacement refers to `left`, which ends with this
            // call. The next `run` would otherwise also wrap the old counter.
            w.sim->ProcessMessages = yield;
        };
        const auto check = [&](const char* after) {
            const QString where = QString("seed %1, after %2").arg(seed).arg(after);
            QVERIFY2(w.sim->State.World.FollowersMatchCells(), qPrintable(where + ": the lists disagree with the cells"));
            // The boxes show moves only under this title. Under another one they hold counts of
            // agents, and the check of the sum is left out.
            if (f.GroupBoxTotalNumbers->title() != " Moves per Frame ") return;
            int sum = 0;
            for (QLineEdit* edit : { f.EditCyanMoves, f.EditMagentaMoves, f.EditYellowMoves, f.EditSilverMoves }) sum += edit->text().toInt();
            QVERIFY2(f.EditAllMoves->text().toInt() == sum, qPrintable(where + ": All is not the sum of the colors"));
        };

        // Mobility item 0 is "200" and item 9 is "1". The presets and frames of this opening are
        // the same for every seed; the random steps begin after it.
        fill(1);
        run(1, 0);
        check("a frame under 200");
        fill(0);
        run(20, 9);
        check("20 frames under 1");
        run(1, 0);
        check("a frame under 200 again");

        const QString path = QString::fromStdString(dir.File("history.txt"));
        // One path for both dialogs: each Save writes over the one before, and the Open after it
        // reads back what has just been saved.
        f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(path); };
        for (int step = 0; step < 8; ++step) {
            switch (below(5)) {
            case 0:
                fill(below(4));
                check("a Fill");
                break;
            case 1:
                Click(f.ButtonEmptyWorld);
                check("Kill");
                break;
            case 2: {
                f.ComboBoxRules->setCurrentIndex(below(20));
                // From 1 to 3 frames under any of the ten mobility items, with the rule picked
                // from the first twenty.
                run(1 + below(3), below(10));
                check("a Run");
                break;
            }
            case 3: {
                ShapeSwatch* swatches[] = { f.ShapeCyan, f.ShapeMagenta, f.ShapeYellow, f.ShapeGray, f.ShapeBlack, f.ShapeWhite };
                QTest::mouseClick(swatches[below(6)], Qt::LeftButton);
                f.TrackBarNib->setValue(1 + below(10));
                // Any pixel of the 400 x 400 view. The move and the release each add an offset of
                // their own up to 39, so a stroke near the right or lower edge can leave the view.
                const QPoint at(below(400), below(400));
                QTest::mousePress(f.PaintBox, Qt::LeftButton, {}, at);
                QTest::mouseMove(f.PaintBox, at + QPoint(below(40), below(40)));
                QTest::mouseRelease(f.PaintBox, Qt::LeftButton, {}, at + QPoint(below(40), below(40)));
                check("painting");
                break;
            }
            default:
                Click(f.ButtonSave);
                Click(f.ButtonOpen);
                check("Save and Open");
                break;
            }
        }
    }
}

void TForm1Test::theMeasuresPanelGoesWhereTheScreenHasRoom_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("place");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    // The form is 887 x 566; a panel below adds 190 to the height and one beside it 320 to the
    // width. With the frame the first case needs 895 x 790, which a desktop has room for.
    QTest::newRow("a desktop: below") << QRect(0, 0, 1920, 1040) << int(TForm1::PanelPlace::Below) << QSize(887, 756) << QPoint(100, 50);
    // Less the frame, 1358 x 694 is left. The height of 756 does not fit, but the width of 1207
    // does.
    QTest::newRow("a laptop: beside") << QRect(0, 0, 1366, 728) << int(TForm1::PanelPlace::Beside) << QSize(1207, 566) << QPoint(100, 50);
    // Less the frame, 1016 x 566 is left, exactly the form's height and too narrow for a panel.
    // The window starts 100 right and 50 below the screen's corner where that fits; here its
    // height moves it up to 0.
    QTest::newRow("1024 x 600: the form alone, at the top")
        << QRect(0, 0, 1024, 600) << int(TForm1::PanelPlace::None) << QSize(887, 566) << QPoint(100, 0);
    // The form and its frame are 895 wide, so on 960 it can start at 65 at most.
    QTest::newRow("scale 2 on 1920 x 1200: the form alone, moved in")
        << QRect(0, 0, 960, 600) << int(TForm1::PanelPlace::None) << QSize(887, 566) << QPoint(65, 0);
    QTest::newRow("a second screen to the right") << QRect(1920, 0, 1366, 728) << int(TForm1::PanelPlace::Beside) << QSize(1207, 566)
                                                  << QPoint(2020, 50);
}

void TForm1Test::theMeasuresPanelGoesWhereTheScreenHasRoom()
{
    QFETCH(QRect, available);
    QFETCH(int, place);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    Window w;
    TForm1& f = *w.form;
    const QMargins frame(4, 30, 4, 4);
    // The choice is made on the room inside the window's frame, so the margins come off the
    // screen's size first.
    QCOMPARE(int(TForm1::PanelPlaceFor(available.size().shrunkBy(frame))), place);
    f.FitTheScreen(available, frame);
    QCOMPARE(f.size(), size);
    QCOMPARE(f.pos(), at);
    // pos() is the corner of the frame and size() is without it, so the frame is added to compare
    // the window as a whole with the screen.
    QVERIFY(available.contains(QRect(f.pos(), f.size().grownBy(frame))));
    QCOMPARE(f.MeasuresPlot->isVisible(), place != int(TForm1::PanelPlace::None));
    // The designed controls keep their places and sizes; the panel is outside them.
    QCOMPARE(f.PaintBox->geometry(), QRect(17, 8, 400, 400));
    QCOMPARE(f.GroupBoxTotalNumbers->geometry(), QRect(439, 509, 440, 49));
    if (f.MeasuresPlot->isVisible()) QVERIFY(!f.MeasuresPlot->geometry().intersects(QRect(QPoint(), TForm1::kFormSize)));
}

void TForm1Test::theMeasuresPanelShowsTheWorldsMeasures()
{
    Window w;
    TForm1& f = *w.form;
    // A screen large enough for the panel, whatever screen the test itself runs on.
    f.FitTheScreen(QRect(0, 0, 1920, 1040), QMargins(4, 30, 4, 4));
    const MeasuresPanel& panel = w.sim->Panel;
    QCOMPARE(panel.Count(), std::size_t(1));
    // Measures the given cells anew, under the form's settings, and compares them with the last
    // point of the panel. The panel may not drift from what the measures give for the same World.
    const auto shownAre = [&](const WorldGrid& grid) {
        MeasureAsk ask;
        ask.settings = FormSettings(*w.sim);
        const SegregationMeasures m = MeasureWorld(grid, ask);
        const std::vector<double>& p = panel.Points();
        // The points lie one after another in a single list, kStride numbers each, and begin with
        // frame, similar and unhappy. With 31 points the last one starts at 30 * kStride.
        const std::size_t last = (panel.Count() - 1) * MeasuresPanel::kStride;
        QCOMPARE(p[last], double(w.sim->State.FrameNumber));
        QCOMPARE(p[last + 1], m.similar);
        QCOMPARE(p[last + 2], m.unhappy);
    };
    shownAre(w.sim->State.World.Grid());
    // Set directly, as no item of the radio group stands for 30 frames.
    w.sim->FrameLimit = 30;
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->State.FrameNumber, std::int64_t(30));
    // A point for the start and each frame; the last one measured, as quorvale.measures measures
    // the window's World under its settings.
    QCOMPARE(panel.Count(), std::size_t(31));
    shownAre(w.sim->State.World.Grid());
    QVERIFY(f.MeasuresPlot->Text().startsWith("Frame 30: similar 0."));
    QCOMPARE(f.MeasuresPlot->Text(), QString::fromStdString(panel.Text()));
    // Fill, Kill and Open start it again from the World they leave.
    for (QPushButton* button : { f.ButtonFillWorld, f.ButtonEmptyWorld }) {
        // Counted before the click, so the check asks for one clearing by this button: none would
        // leave the old curve, and two would mean the panel was started twice.
        const int cleared = panel.Cleared();
        Click(button);
        QCOMPARE(panel.Cleared(), cleared + 1);
        QCOMPARE(panel.Count(), std::size_t(1));
        shownAre(w.sim->State.World.Grid());
    }
    QVERIFY(f.MeasuresPlot->Text().endsWith("moved (no frame yet)"));
}

// Makes the QApplication and runs the class's slots. The moc output has to be included after the
// class, because a class with Q_OBJECT in a .cpp file has its meta-object code compiled as part of
// that file.
QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
