#pragma once
// A horizontal slider with the keys of the form's design: Right, Down and Page Down move it up
// (by one step, one step and one page), Left, Up and Page Up move it down, Home and End go to its
// ends. Qt's own slider has Up and Page Up the other way.

#include <QSlider>

namespace quorvale {

class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quorvale
