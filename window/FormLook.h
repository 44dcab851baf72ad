#pragma once
// The window's designed look: colors, fonts and the conversions between model and Qt colors.

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "core/Colors.h"

namespace quorvale {

inline QColor ToQColor(Rgb rgb) { return QColor::fromRgb(rgb); }

// An editable list shows its text from the first character, not scrolled to the end.
inline void ShowFromTheStart(QComboBox* combo)
{
    if (QLineEdit* edit = combo->lineEdit()) edit->setCursorPosition(0);
}

inline const QColor kFormQColor(228, 214, 192); // the form
inline const QColor kGroupQColor(221, 203, 179); // the top-level group boxes, " Mobility ", " Render  "

// The first installed family of the list. Font configuration answers any family with some
// font, so each is looked up among the installed ones rather than left to the font matcher.
inline QString InstalledFamily(const QStringList& wanted)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    return "Sans Serif";
}

// The designed font is an 11-pixel (8-point) "MS Sans Serif"; a sans serif of like width stands
// in where it is missing.
inline QFont FormFont()
{
    QFont font(InstalledFamily({ "MS Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans" }));
    font.setPixelSize(11);
    return font;
}

inline QFont TooManyFont()
{
    QFont font(InstalledFamily({ "Comic Sans MS", "Liberation Sans", "DejaVu Sans" }));
    font.setPixelSize(40);
    font.setBold(true);
    return font;
}

} // namespace quorvale
