#pragma once
// A flat button that shows one of four glyph images (up, disabled, pressed, down) and stays
// latched down while the model says so. Clicks are reported; latching is the model's business.

#include <QAbstractButton>
#include <QPixmap>
#include <array>

namespace quorvale {

class SpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Glyph { GlyphUp, GlyphDisabled, GlyphPressed, GlyphDown };

    SpeedButton(std::array<QPixmap, 4> glyphs, QWidget* parent);

    void setLatched(bool latched);
    bool latched() const { return latched_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QPixmap, 4> glyphs_;
    bool latched_ = false;
};

} // namespace quorvale
