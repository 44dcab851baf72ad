#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <memory>

#include "TForm1.h"
#include "form/FormSimulation.h"
#include "recording/BuildVersion.h"

namespace {

// The options Qt itself takes before the program sees its arguments.
constexpr const char* kQtOptions = R"(
Qt's own options:
  -platform NAME[:OPTIONS]    the platform plugin: xcb, wayland, offscreen, ...
  -platformpluginpath PATH    where to look for platform plugins
  -platformtheme NAME         the platform theme
  -plugin NAME                load an input plugin
  -display DISPLAY            the X server to show the window on (xcb)
  -qwindowgeometry GEOMETRY   the window's place on the screen, as WIDTHxHEIGHT+X+Y
  -style NAME                 the widgets' style (Fusion by default)
  -stylesheet FILE            a Qt style sheet for the widgets
  -reverse                    lay the window out right to left
The environment variables QT_QPA_PLATFORM, QT_SCALE_FACTOR and DISPLAY are read as well.
)";

// Whether an argument is one of `names`, or one of them with "=VALUE".
bool Asked(int argc, char** argv, std::initializer_list<const char*> names)
{
    for (int k = 1; k < argc; ++k)
        for (const char* name : names) {
            const std::size_t n = std::strlen(name);
            if (std::strncmp(argv[k], name, n) == 0 && (argv[k][n] == '\0' || argv[k][n] == '=')) return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    if (Asked(argc, argv, { "--version", "-v" })) {
        std::fputs(quorvale::VersionText("quorvale").c_str(), stdout);
        return 0;
    }
    if (Asked(argc, argv, { "--help", "-h", "--help-all" })) {
        QCommandLineParser parser;
        parser.setApplicationDescription("Quorvale: a Schelling-style model of residential segregation, in a window.");
        parser.addOption({ { "h", "help" }, "Displays this help, with Qt's own options." });
        parser.addOption({ { "v", "version" }, "Displays the version and the commit it was built from." });
        // Without an application object Qt cannot know the program's name.
        const QString help = parser.helpText().replace("<executable_name>", "quorvale") + kQtOptions;
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Fusion draws the form as designed on every desktop, unless another style is asked for.
    const bool styleAsked = Asked(argc, argv, { "-style", "--style" });
    QApplication app(argc, argv);
    if (!styleAsked) QApplication::setStyle("Fusion");
    auto sim = std::make_unique<quorvale::FormSimulation>();
    quorvale::TForm1 form(*sim);
    form.show();
    return QApplication::exec();
}
