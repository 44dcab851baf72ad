/*
 * Copies a pixel buffer to the screen and passes on the mouse. Refresh takes the buffer's changed
 * rectangle and queues a repaint; paintEvent later reads the pixels straight from the buffer,
 * which must outlive the view. The view is sized to the buffer and drawn unscaled, so widget
 * positions are buffer pixels.
 */
#include "PixelView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "core/PixelBuffer.h"

namespace quorvale {

PixelView::PixelView(const PixelBuffer& buffer, SecondPress secondPress, QWidget* parent)
    : QWidget(parent)
    , buffer_(buffer)
    , secondPress_(secondPress)
{
    // Every pixel comes from the buffer: nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(buffer.Width(), buffer.Height());
}

void PixelView::Refresh()
{
    const PixelRect r = const_cast<PixelBuffer&>(buffer_).TakeDirty();
    // The right and bottom edges lie one past the rectangle: left 2 and right 5 give a width of 3.
    if (!r.Empty()) update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void PixelView::paintEvent(QPaintEvent* event)
{
    // The image wraps the buffer's memory without copying it.
    const QImage image(
        reinterpret_cast<const uchar*>(buffer_.Data()), buffer_.Width(), buffer_.Height(), buffer_.Width() * int(sizeof(Rgb)), QImage::Format_RGB32);
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, image, r);
}

void PixelView::mousePressEvent(QMouseEvent* event) { emit mousePressed(event->position().toPoint()); }

void PixelView::mouseMoveEvent(QMouseEvent* event) { emit mouseMoved(event->position().toPoint()); }

void PixelView::mouseReleaseEvent(QMouseEvent* event) { emit mouseReleased(event->position().toPoint()); }

void PixelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (secondPress_ == SecondPress::IsAPress) emit mousePressed(event->position().toPoint());
    else emit doubleClicked();
}

} // namespace quorvale
