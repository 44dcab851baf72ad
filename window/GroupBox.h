#pragma once
// A captioned group box drawn as the form's design has it: the whole box in its color (its own
// or its parent's), a thin etched frame whose top line runs through the middle of the caption,
// and the caption on a patch of the box's color that cuts the line. Children are placed at
// fixed positions inside, and no frame line crosses any of them.

#include <QGroupBox>

namespace quorvale {

class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    GroupBox(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvale
