#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace quorvale {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent)
    , group_(new QButtonGroup(this))
    , columns_(columns)
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        buttons_.push_back(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
    arrange();
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    if (index == itemIndex()) return;
    if (index < 0 || index >= int(buttons_.size())) {
        group_->setExclusive(false);
        if (auto* checked = group_->checkedButton()) checked->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    buttons_[std::size_t(index)]->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    arrange();
}

void RadioGroup::arrange()
{
    const int count = int(buttons_.size());
    if (count == 0) return;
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
