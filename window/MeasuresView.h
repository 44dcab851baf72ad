#pragma once
// The measures panel under or beside the form: the panel's points (form/MeasuresPanel.h) drawn
// as lines over the frames of a Run, each measure and the share that moved in a color of its
// own, with the last point's values as a line of text. Owns no state: it shows the model's panel.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace quorvale {

class MeasuresPanel;

class MeasuresView : public QWidget {
    Q_OBJECT
public:
    MeasuresView(const MeasuresPanel& panel, QWidget* parent);

    // Repaints when the panel has points it has not shown, eight times a second at most: the plot
    // is drawn whole each time (its frames' scale grows with the Run), time a Run's frames would
    // wait for.
    void Refresh();
    // The text line as it shows it.
    QString Text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const MeasuresPanel& panel_;
    QElapsedTimer sincePainted_;
    QTimer later_;
    int shownCleared_ = -1;
    std::size_t shownCount_ = 0;
};

} // namespace quorvale
