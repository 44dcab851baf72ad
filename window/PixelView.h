#pragma once
// Shows one of the model's pixel buffers (the world view or the statistics strip) and reports
// the mouse in the buffer's pixels. Owns no state of its own.
//
// Qt delivers the second press of a quick double click as a double-click event instead of a
// press. A view that takes presses (the world view) reports it as the press it is; the strip
// reports it as a double click.

#include <QWidget>

namespace quorvale {

class PixelBuffer;

class PixelView : public QWidget {
    Q_OBJECT
public:
    enum class SecondPress { IsAPress, IsADoubleClick };
    PixelView(const PixelBuffer& buffer, SecondPress secondPress, QWidget* parent);

    // Repaints what the model drew since the last refresh.
    void Refresh();

signals:
    void mousePressed(QPoint pixel);
    void mouseMoved(QPoint pixel);
    void mouseReleased(QPoint pixel);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const PixelBuffer& buffer_;
    SecondPress secondPress_;
};

} // namespace quorvale
