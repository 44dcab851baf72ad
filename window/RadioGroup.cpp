/*
 * Keeps a set of exclusive radio buttons whose group ids are their positions in buttons_, so an id
 * from the group serves directly as an item index. A user's click and an arrow key both end in the
 * group's idClicked, which moves the tab stop and then reports the item. setItemIndex checks a
 * button without a click, so it moves the tab stop itself and reports nothing.
 */
#include "RadioGroup.h"

#include <algorithm>

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

namespace quorvale {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : GroupBox(caption, parent)
    , group_(new QButtonGroup(this))
    , columns_(columns)
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        button->installEventFilter(this);
        buttons_.push_back(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) {
        placeTabStop();
        emit itemClicked(index);
    });
    arrange();
    placeTabStop();
}

void RadioGroup::placeTabStop()
{
    // checkedId is -1 when nothing is checked, which makes the first item the stop.
    const int stop = std::max(itemIndex(), 0);
    for (int i = 0; i < count(); ++i) buttons_[std::size_t(i)]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return GroupBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
    if (step == 0) return GroupBox::eventFilter(watched, event);
    const auto at = std::find(buttons_.begin(), buttons_.end(), watched);
    if (at == buttons_.end()) return false;
    // Adding the count keeps the sum from going negative: Left on the first of three gives (0 - 1
    // + 3) % 3 = 2, the last.
    const int next = (int(at - buttons_.begin()) + step + count()) % count();
    QRadioButton* button = buttons_[std::size_t(next)];
    button->setFocus(Qt::TabFocusReason);
    button->click();
    return true;
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    if (index == itemIndex()) return;
    if (index < 0 || index >= int(buttons_.size())) {
        // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted for
        // that moment.
        group_->setExclusive(false);
        if (auto* checked = group_->checkedButton()) checked->setChecked(false);
        group_->setExclusive(true);
        placeTabStop();
        return;
    }
    buttons_[std::size_t(index)]->setChecked(true);
    placeTabStop();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    GroupBox::resizeEvent(event);
    arrange();
}

void RadioGroup::arrange()
{
    const int count = int(buttons_.size());
    if (count == 0) return;
    // Rounds up: five items in two columns give (5 + 2 - 1) / 2 = 3 per column, so item 4 lands in
    // column 1, row 1.
    const int perColumn = (count + columns_ - 1) / columns_;
    constexpr int kLeft = 8, kTop = 14, kBottom = 4;
    const int columnWidth = (width() - kLeft) / columns_;
    const int rowHeight = (height() - kTop - kBottom) / perColumn;
    for (int i = 0; i < count; ++i) {
        const int column = i / perColumn, row = i % perColumn;
        buttons_[std::size_t(i)]->setGeometry(kLeft + column * columnWidth, kTop + row * rowHeight, columnWidth - 2, rowHeight);
    }
}

} // namespace quorvale
