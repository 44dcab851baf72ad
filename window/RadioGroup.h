#pragma once
// A captioned group of radio buttons laid out in columns, items running down each column first.
// It is one stop of the Tab key, on its checked item (the first when none is checked), and the
// arrow keys move the choice within it, as the platform's radio groups do: Left and Up to the
// item before, Right and Down to the item after, round the ends.

#include <QStringList>
#include <vector>

#include "GroupBox.h"

class QButtonGroup;
class QRadioButton;

namespace quorvale {

class RadioGroup : public GroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int itemIndex() const;
    void setItemIndex(int index); // does not report a click
    int count() const { return int(buttons_.size()); }
    QRadioButton* item(int index) const { return buttons_[std::size_t(index)]; }

signals:
    void itemClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    void placeTabStop();

    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int columns_;
};

} // namespace quorvale
