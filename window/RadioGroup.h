#pragma once
// A captioned group of radio buttons laid out in columns, items running down each column first.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace quorvale {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int itemIndex() const;
    void setItemIndex(int index); // does not report a click
    QRadioButton* item(int index) const { return buttons_[std::size_t(index)]; }

signals:
    void itemClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int columns_;
};

} // namespace quorvale
