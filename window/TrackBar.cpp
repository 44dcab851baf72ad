/*
 * Turns a key press into one of QSlider's own actions and triggers it, so steps, limits and
 * signals remain Qt's work.
 */
#include "TrackBar.h"

#include <QKeyEvent>

namespace quorvale {

TrackBar::TrackBar(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
}

void TrackBar::keyPressEvent(QKeyEvent* event)
{
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down: action = SliderSingleStepAdd; break;
    case Qt::Key_Left:
    case Qt::Key_Up: action = SliderSingleStepSub; break;
    case Qt::Key_PageDown: action = SliderPageStepAdd; break;
    case Qt::Key_PageUp: action = SliderPageStepSub; break;
    case Qt::Key_Home: action = SliderToMinimum; break;
    case Qt::Key_End: action = SliderToMaximum; break;
    // Returns before the accept() below, leaving the base class to decide whether the key was
    // used.
    default: QSlider::keyPressEvent(event); return;
    }
    triggerAction(action);
    event->accept();
}

} // namespace quorvale
