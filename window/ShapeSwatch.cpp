/*
 * Paints a patch of one color, with setBrushColor asking for a repaint only when the color
 * differs.
 */
#include "ShapeSwatch.h"

#include <QPainter>

namespace quorvale {

ShapeSwatch::ShapeSwatch(QColor brush, QWidget* parent)
    : QWidget(parent)
    , brush_(brush)
{
}

void ShapeSwatch::setBrushColor(QColor brush)
{
    if (brush == brush_) return;
    brush_ = brush;
    update();
}

void ShapeSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), brush_);
    painter.setPen(Qt::black);
    // A one-pixel pen draws width + 1 columns, so the rectangle is shrunk to keep its right and
    // bottom edges inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ShapeSwatch::mouseReleaseEvent(QMouseEvent*) { emit mouseReleased(); }

} // namespace quorvale
