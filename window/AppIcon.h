#pragma once
// The program's icon, for the window's title bar and for docks that show running programs.

#include <QIcon>

namespace quorvale {

// The icon drawn from its SVG, built into the program, at the sizes desktops ask for.
QIcon AppIcon();

} // namespace quorvale
