/*
 * Paints a captioned box entirely by itself, without calling the base class's painting. The steps
 * depend on their order: the background covers everything, the frame goes over it, and the
 * caption's patch then erases the part of the top line behind the text.
 */
#include "GroupBox.h"

#include <QPainter>

namespace quorvale {

GroupBox::GroupBox(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent)
{
}

void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = palette().color(QPalette::Window);
    painter.fillRect(rect(), color);

    // The frame is two nested rectangles, shadow then highlight outside, highlight then shadow
    // inside: an etched line, its top half the caption's height down.
    const QFontMetrics metrics(font());
    // A font 14 pixels high puts the top line at 14 / 2 - 1 = 6.
    const int top = metrics.height() / 2 - 1;
    const int right = width() - 1, bottom = height() - 1;
    const QColor shadow(128, 128, 128), highlight(255, 255, 255);
    const auto frame = [&painter](int left, int upper, int r, int lower, QColor topLeft, QColor bottomRight) {
        // These two lines stop one pixel short, leaving the top-right and bottom-left corners to
        // the second color.
        painter.setPen(topLeft);
        painter.drawLine(left, upper, r - 1, upper);
        painter.drawLine(left, upper, left, lower - 1);
        painter.setPen(bottomRight);
        painter.drawLine(left, lower, r, lower);
        painter.drawLine(r, upper, r, lower);
    };
    frame(0, top, right, bottom, shadow, highlight);
    frame(1, top + 1, right - 1, bottom - 1, highlight, shadow);

    const QString caption = title();
    if (caption.isEmpty()) return;
    const QRect text(8, 0, metrics.horizontalAdvance(caption), metrics.height());
    painter.fillRect(text, color);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, caption);
}

} // namespace quorvale
