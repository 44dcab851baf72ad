#pragma once
// A small filled square with a thin black outline; reports the release of any mouse button.

#include <QWidget>

namespace quorvale {

class ShapeSwatch : public QWidget {
    Q_OBJECT
public:
    ShapeSwatch(QColor brush, QWidget* parent);
    void setBrushColor(QColor brush);
    QColor brushColor() const { return brush_; }

signals:
    void mouseReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor brush_;
};

} // namespace quorvale
