/*
 * Draws a flat button from its latched flag and Qt's own enabled, pressed and hover states.
 * Clicking leaves the latch alone; setLatched changes it and queues a repaint. The Glyph values
 * index glyphs_, so the array must be in the enum's order.
 */
#include "SpeedButton.h"

#include <QPainter>

namespace quorvale {

SpeedButton::SpeedButton(std::array<QPixmap, 4> glyphs, QWidget* parent)
    : QAbstractButton(parent)
    , glyphs_(std::move(glyphs))
{
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint the button when the pointer enters or leaves, which the hover frame depends
    // on.
    setAttribute(Qt::WA_Hover);
}

void SpeedButton::setLatched(bool latched)
{
    if (latched == latched_) return;
    latched_ = latched;
    update();
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const bool sunken = latched_ || isDown();
    Glyph glyph = GlyphUp;
    if (!isEnabled()) glyph = GlyphDisabled;
    else if (latched_) glyph = GlyphDown;
    else if (isDown()) glyph = GlyphPressed;

    // Flat: a frame only while down, or under the pointer.
    if (sunken || underMouse()) {
        const QColor light(255, 255, 255), dark(128, 128, 128);
        painter.setPen(sunken ? dark : light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(sunken ? light : dark);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    const QPixmap& pixmap = glyphs_[glyph];
    // A 20-pixel glyph in a 24-pixel button sits at 2, or at 3 while sunken.
    const QPoint at((width() - pixmap.width()) / 2 + (sunken ? 1 : 0), (height() - pixmap.height()) / 2 + (sunken ? 1 : 0));
    painter.drawPixmap(at, pixmap);
}

} // namespace quorvale
