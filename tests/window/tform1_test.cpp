// The main window under the offscreen platform: real clicks on the real controls.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/Simulation.h"
#include "support/TempDir.h"
#include "support/Worlds.h"
#include "window/PixelView.h"
#include "window/RadioGroup.h"
#include "window/ShapeSwatch.h"
#include "window/SpeedButton.h"
#include "window/TForm1.h"

using namespace quorvale;

namespace {

struct Window {
    std::unique_ptr<Simulation> sim = testing::NewSimulation(2024);
    std::unique_ptr<TForm1> form;

    Window()
    {
        form = std::make_unique<TForm1>(*sim);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window was not shown");
        QCoreApplication::processEvents();
    }
};

// Runs `action` at the Run's first yield.
void AtFirstYield(std::function<void()> action) { QTimer::singleShot(0, action); }

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

bool ViewMatchesWorld(const Simulation& sim)
{
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y)
            if (sim.Form.PaintBox.Pixel(2 * x + 1, 2 * y) != kCellColors[testing::CellAt(sim, x, y)]) return false;
    return true;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    void startUpShowsTheDesignedState();
    void theScreenShowsTheModelsPixels();
    void settingsChangedDuringARunTakeEffectNextFrame();
    void stopEndsTheRunAtTheNextFrame();
    void aSecondRunNestsInTheFirst();
    void countAgentsShowsCountsUntilTheNextFrame();
    void paintingWithTheMouse_data();
    void paintingWithTheMouse();
    void aDragLeavingTheViewPaintsInsideOnly();
    void swatchesColorTheNib();
    void aRefusedFillShowsTooMany();
    void onlyAWholeRepaintRedrawsTheWorldAndClearsThePlot();
    void closingDuringARunStopsIt();
    void saveAndOpenThroughTheButtons();
    void aFileThatCannotBeUsedIsReportedInAMessage();
    void importRenderAndBmpToScreen();
};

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
    QVERIFY(f.RadioGroupRunTo->item(5)->isChecked());
    QCOMPARE(w.sim->FrameLimit, 5000);
    QCOMPARE(f.TrackBarPreference->value(), 3);
    QCOMPARE(f.EditDestinationNeighbors->text(), QString("3"));
    QCOMPARE(f.ComboBoxRules->currentIndex(), 0);
    QCOMPARE(f.ComboBoxFill->currentText(), QString("C1:M1:Y1:E1"));
    QVERIFY(f.CheckBoxRenderEveryMove->isChecked());
    QCOMPARE(f.TrackBarCyanPop->value(), 25);
    QCOMPARE(f.TrackBarSilverPop->value(), 0);
    QCOMPARE(f.EditPopulation->text(), QString::number(w.sim->Population));
    QVERIFY(w.sim->Population > 29000 && w.sim->Population < 31000);
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Current Population "));
    QCOMPARE(f.EditNib->text(), QString(" 1"));
    QVERIFY(!f.LabelErrorR->isVisible());
    // The first paint drew the world and its frame and cleared the strip.
    QVERIFY(ViewMatchesWorld(*w.sim));
    QVERIFY(w.sim->Form.WorldFrameDrawn);
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(0, 0), clBlack);
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(200, 60), clGray);
}

void TForm1Test::theScreenShowsTheModelsPixels()
{
    Window w;
    TForm1& f = *w.form;
    const QImage screen = f.grab().toImage();
    for (int x = 0; x < kWorldSide; x += 13) {
        for (int y = 0; y < kWorldSide; y += 17) {
            const QColor expected = QColor::fromRgb(kCellColors[testing::CellAt(*w.sim, x, y)]);
            QCOMPARE(screen.pixelColor(17 + 2 * x + 1, 8 + 2 * y + 1), expected);
        }
    }
    QCOMPARE(screen.pixelColor(16, 7), QColor(Qt::black)); // the frame around the view
    QCOMPARE(screen.pixelColor(417, 408), QColor(Qt::black));
    QCOMPARE(screen.pixelColor(16 + 200, 432 + 60), QColor(128, 128, 128));
    QCOMPARE(screen.pixelColor(5, 5), QColor(228, 214, 192)); // the form
}

void TForm1Test::settingsChangedDuringARunTakeEffectNextFrame()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0)); // "1c"
    QCOMPARE(w.sim->FrameLimit, 100);
    AtFirstYield([&] {
        QTest::keyClick(f.TrackBarPreference, Qt::Key_End); // 16: no Destination meets it
        Click(f.SpeedButtonTong);
        Click(f.RadioGroup1->item(9));
        Click(f.RadioGroupApplyTo->item(1));
        f.ComboBoxRules->setCurrentIndex(17); // wants 15 to 17 empty cells among 4
        Click(f.CheckBoxRenderEveryMove);
        QCOMPARE(f.EditDestinationNeighbors->text(), QString("16"));
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->FrameNumber, 2);
    QCOMPARE(f.EditFrame->text(), QString("2"));
    QCOMPARE(f.EditAllMoves->text(), QString("0"));
    QCOMPARE(w.sim->Preference, 16);
    QCOMPARE(w.sim->RuleIndex, 17);
    QCOMPARE(w.sim->MobilityIndex, 9);
    QCOMPARE(w.sim->ApplyTo, 1);
    QCOMPARE(w.sim->NeighborhoodShape, int(Tong));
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
        movesShown = f.EditAllMoves->text();
        Click(f.ButtonStop);
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->FrameNumber, 1);
    QVERIFY(!f.Running());
    QCOMPARE(f.EditAllMoves->text(), movesShown);
    QVERIFY(movesShown.toInt() > 0);
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Moves per Frame "));
}

void TForm1Test::aSecondRunNestsInTheFirst()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0));
    bool nestedRan = false;
    AtFirstYield([&] {
        QVERIFY(f.Running());
        Click(f.ButtonRunRandomCell);
        nestedRan = true;
    });
    Click(f.ButtonRunRandomCell);
    QVERIFY(nestedRan);
    QCOMPARE(w.sim->FrameNumber, 101); // one outer frame, then the nested Run used the budget
    QVERIFY(!f.Running());
}

void TForm1Test::countAgentsShowsCountsUntilTheNextFrame()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.RadioGroupRunTo->item(0));
    QString titleAtYield, allAtYield;
    AtFirstYield([&] {
        Click(f.ButtonCountAgents);
        titleAtYield = f.GroupBoxTotalNumbers->title();
        allAtYield = f.EditAllMoves->text();
    });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(titleAtYield, QString(" Current Population "));
    QCOMPARE(allAtYield, QString::number(w.sim->Population));
    QCOMPARE(f.GroupBoxTotalNumbers->title(), QString(" Moves per Frame "));
    // The view and the strip after the Run: every cell as the World holds it, and the last
    // frame's all-moves point in its column.
    QVERIFY(ViewMatchesWorld(*w.sim));
    const int column = w.sim->FrameNumber % 400;
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(column, 118 - w.sim->MovesAll / 100), clWhite);
    const QImage strip = f.PaintBoxStats->grab().toImage();
    QCOMPARE(strip.pixelColor(column, 118 - w.sim->MovesAll / 100), QColor(Qt::white));
}

void TForm1Test::paintingWithTheMouse_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRect>("cells"); // the painted cells, as a rectangle of cells
    QTest::newRow("size 1 at the center") << 1 << QPoint(200, 201) << QRect(100, 100, 1, 1);
    QTest::newRow("size 2 at the center") << 2 << QPoint(20, 20) << QRect(9, 9, 2, 2);
    QTest::newRow("size 3 at the center") << 3 << QPoint(21, 21) << QRect(8, 8, 4, 4);
    QTest::newRow("size 10 at the center") << 10 << QPoint(200, 200) << QRect(91, 91, 18, 18);
    QTest::newRow("size 3 at the top-left corner") << 3 << QPoint(1, 1) << QRect(0, 0, 2, 2);
    QTest::newRow("size 10 at the bottom edge") << 10 << QPoint(100, 399) << QRect(41, 190, 18, 10);
}

void TForm1Test::paintingWithTheMouse()
{
    QFETCH(int, size);
    QFETCH(QPoint, pixel);
    QFETCH(QRect, cells);
    Window w;
    TForm1& f = *w.form;
    Click(f.ButtonEmptyWorld);
    f.TrackBarNib->setValue(size);
    QCOMPARE(f.EditNib->text(), QString(" %1").arg(size));
    Click(f.ShapeYellow);
    QTest::mousePress(f.PaintBox, Qt::LeftButton, {}, pixel);
    QCOMPARE(w.sim->Population, 0); // recounted only at the release
    QTest::mouseRelease(f.PaintBox, Qt::LeftButton, {}, pixel);
    QCOMPARE(w.sim->Population, cells.width() * cells.height());
    QCOMPARE(f.EditPopulation->text(), QString::number(cells.width() * cells.height()));
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y)
            QCOMPARE(testing::CellAt(*w.sim, x, y) == CellYellow, cells.contains(x, y));
    const QImage view = f.PaintBox->grab().toImage();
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
    Click(f.ButtonEmptyWorld);
    SendMouse(f.PaintBox, QEvent::MouseMove, { 401, 100 }, Qt::LeftButton); // cell 200
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 8); // columns 198 and 199, rows 48..51
    QCOMPARE(testing::CellAt(*w.sim, 198, 48), int(CellCyan));
    QCOMPARE(testing::CellAt(*w.sim, 0, 50), int(CellEmpty)); // no wrap
    SendMouse(f.PaintBox, QEvent::MouseMove, { 390, 100 }, Qt::LeftButton); // the press's cell
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 9); // that cell only
    SendMouse(f.PaintBox, QEvent::MouseButtonRelease, { 390, 100 }, Qt::NoButton);
    QCOMPARE(w.sim->Population, 9);
    SendMouse(f.PaintBox, QEvent::MouseMove, { 100, 100 }, Qt::NoButton);
    QCOMPARE(testing::CodeCounts(*w.sim)[CellCyan], 9); // no painting after the release
}

void TForm1Test::swatchesColorTheNib()
{
    Window w;
    TForm1& f = *w.form;
    Click(f.ShapeBlack);
    QCOMPARE(w.sim->NibCode, int(CellEmpty));
    QCOMPARE(f.EditNib->palette().color(QPalette::Base), QColor(Qt::black));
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
    const auto before = testing::WorldHash(*w.sim);
    QTest::keyClick(f.TrackBarCyanPop, Qt::Key_End);
    QTest::keyClick(f.TrackBarMagentaPop, Qt::Key_End);
    Click(f.ButtonFillWorld);
    QVERIFY(f.LabelErrorR->isVisible());
    QVERIFY(f.LabelErrorY->isVisible());
    QCOMPARE(f.TrackBarCyanPop->value(), 0);
    QCOMPARE(f.TrackBarEmptyPop->value(), 0);
    QCOMPARE(testing::WorldHash(*w.sim), before);
    QCOMPARE(f.EditFrame->text(), QString("0"));
    f.ComboBoxFill->setCurrentIndex(3);
    Click(f.ButtonFillWorld);
    QVERIFY(!f.LabelErrorR->isVisible());
    QCOMPARE(f.TrackBarSilverPop->value(), 20);
    QVERIFY(testing::CodeCounts(*w.sim)[CellSilver] > 7000);
}

void TForm1Test::onlyAWholeRepaintRedrawsTheWorldAndClearsThePlot()
{
    Window w;
    TForm1& f = *w.form;
    w.sim->Form.PaintBoxStats.SetPixel(50, 50, clRed);
    testing::SetCell(*w.sim, 0, 0, CellBarrier);
    Click(f.ButtonCountAgents); // a child updates
    f.EditAllMoves->repaint();
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clRed);
    f.repaint(); // the whole window
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clGray);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(0, 0), clWhite);
    w.sim->Form.PaintBoxStats.SetPixel(50, 50, clRed);
    QTest::mouseDClick(f.PaintBoxStats, Qt::LeftButton);
    QCOMPARE(w.sim->Form.PaintBoxStats.Pixel(50, 50), clGray);
}

void TForm1Test::closingDuringARunStopsIt()
{
    Window w;
    TForm1& f = *w.form;
    QApplication::setQuitOnLastWindowClosed(false);
    AtFirstYield([&] { f.close(); });
    Click(f.ButtonRunRandomCell);
    QCOMPARE(w.sim->FrameNumber, 1);
    QVERIFY(!f.isVisible());
    QVERIFY(!f.Running());
}

void TForm1Test::saveAndOpenThroughTheButtons()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    const QString path = QString::fromStdString(dir.File("world.txt"));
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(path); };
    const WorldGrid saved = w.sim->World.Grid();
    Click(f.ButtonSave);
    Click(f.ButtonEmptyWorld);
    w.sim->FrameNumber = 7;
    Click(f.ButtonOpen);
    QVERIFY(errors.isEmpty());
    QVERIFY(w.sim->World == saved);
    QCOMPARE(f.EditFrame->text(), QString("0"));
    QCOMPARE(f.EditPopulation->text(), QString::number(w.sim->Population));
    QVERIFY(w.sim->Population > 0);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(200, 200), clBlack); // still the killed world's picture
    Click(f.ButtonRenderWorld);
    QVERIFY(ViewMatchesWorld(*w.sim));

    // A cancelled open changes no cell but restarts the frame count.
    f.ChooseFile = [](TForm1::FileDialog) { return std::optional<QString>(); };
    w.sim->FrameNumber = 5;
    Click(f.ButtonOpen);
    QCOMPARE(w.sim->FrameNumber, 0);
    QVERIFY(w.sim->World == saved);
}

void TForm1Test::aFileThatCannotBeUsedIsReportedInAMessage()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    const QString bad = QString::fromStdString(dir.Write("bad.txt", "0 1 x"));
    f.ChooseFile = [&](TForm1::FileDialog) { return std::optional<QString>(bad); };
    const WorldGrid before = w.sim->World.Grid();
    Click(f.ButtonOpen);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(bad) && errors[0].contains("value 3"), qPrintable(errors[0]));
    QVERIFY(w.sim->World == before);
    Click(f.ButtonImportBitmap);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[1].contains("not a readable bitmap"), qPrintable(errors[1]));
    Click(f.ButtonRenderBitmap);
    QCOMPARE(errors.size(), 3);
    QVERIFY2(errors[2].contains("No bitmap is loaded"), qPrintable(errors[2]));
}

void TForm1Test::importRenderAndBmpToScreen()
{
    testing::TempDir dir;
    Window w;
    TForm1& f = *w.form;
    QImage picture(200, 200, QImage::Format_RGB888);
    picture.fill(Qt::black);
    for (int y = 0; y < 200; ++y) picture.setPixelColor(3, y, Qt::white);
    const QString path = QString::fromStdString(dir.File("p.bmp"));
    QVERIFY(picture.save(path, "BMP"));
    f.ChooseFile = [&](TForm1::FileDialog dialog) {
        return dialog == TForm1::FileDialog::OpenPicture ? std::optional<QString>(path) : std::nullopt;
    };
    QStringList errors;
    f.ShowError = [&](const QString& message) { errors << message; };
    Click(f.ButtonImportBitmap);
    QVERIFY(errors.isEmpty());
    QCOMPARE(f.PaintBox->grab().toImage().pixelColor(3, 50), QColor(Qt::white));
    QCOMPARE(w.sim->Form.PaintBox.Pixel(2, 50), clBlack);
    Click(f.ButtonRenderWorld);
    QVERIFY(ViewMatchesWorld(*w.sim));
    Click(f.ButtonRenderBitmap);
    QCOMPARE(w.sim->Form.PaintBox.Pixel(3, 50), clWhite);
    Click(f.ButtonBMPtoScreen);
    QCOMPARE(testing::CodeCounts(*w.sim)[CellBarrier], 200);
    QCOMPARE(w.sim->Population, 0);
    QCOMPARE(f.EditPopulation->text(), QString("0"));
    QVERIFY(ViewMatchesWorld(*w.sim));
}

QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
