#include <QApplication>
#include <QCommandLineParser>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppIcon.h"
#include "TForm1.h"
#include "files/Output.h"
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

// The arguments Qt takes for itself (see kQtOptions), and those of them that take a value.
constexpr const char* kQtFlags[] = { "reverse", "nograb", "dograb", "sync", "widgetcount" };
constexpr const char* kQtValued[] = { "platform", "platformpluginpath", "platformtheme", "plugin", "display", "qwindowgeometry", "geometry",
    "qwindowicon", "qwindowtitle", "title", "name", "session", "style", "stylesheet", "visual", "ncols", "cmap" };

// The arguments that are none of Qt's, as the window reports them; used only when Qt could not
// start and so never took its own out: a program that cannot understand its arguments says so
// (exit 2) before saying that it has no display.
std::string NotQtsArguments(int argc, char** argv)
{
    std::string shown;
    for (int k = 1; k < argc; ++k) {
        std::string name = argv[k];
        const bool option = name.size() > 1 && name[0] == '-';
        name.erase(0, name.find_first_not_of('-'));
        const std::size_t equals = name.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) name.resize(equals);
        const auto is = [&](const auto& names) { return std::find(std::begin(names), std::end(names), name) != std::end(names); };
        if (option && is(kQtFlags) && !inlineValue) continue;
        if (option && is(kQtValued)) {
            if (!inlineValue) ++k;
            continue;
        }
        shown += (shown.empty() ? "" : " ") + quorvale::ShownPath(argv[k]);
    }
    return shown;
}

int givenArgc = 0;
char** givenArgv = nullptr;

// Qt's messages while it starts, held back: when no display can be reached Qt ends the program
// with a page of advice; the user is told in one line instead. Otherwise they are shown as Qt
// would have shown them.
std::vector<QString> startUpMessages;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        startUpMessages.push_back(qFormatLogMessage(type, context, message));
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool none = (display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0');
    QString why = startUpMessages.empty() ? message : startUpMessages.front();
    why = why.section('\n', 0, 0);
    if (const std::string rest = NotQtsArguments(givenArgc, givenArgv); !rest.empty()) {
        std::fprintf(stderr, "quorvale: not understood: %s (quorvale --help lists what is)\n", rest.c_str());
        std::_Exit(2);
    }
    if (none) std::fputs("quorvale: no display to show the window on: DISPLAY is not set (quorvale-cli runs without one)\n", stderr);
    else std::fprintf(stderr, "quorvale: cannot show the window: %s\n", qUtf8Printable(why));
    std::_Exit(1);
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
    // A reader that leaves a pipe or a file-size limit fails a Save with its reason; the World stays.
    quorvale::IgnoreWriteSignals();
    // Fusion draws the form as designed on every desktop, unless another style is asked for.
    const bool styleAsked = Asked(argc, argv, { "-style", "--style" });
    givenArgc = argc;
    givenArgv = argv;
    const QtMessageHandler qtsOwn = qInstallMessageHandler(HoldStartUpMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtsOwn);
    for (const QString& message : startUpMessages) std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    // Qt has taken its own options out; whatever is left, the window does not understand.
    if (const QStringList rest = QApplication::arguments().mid(1); !rest.isEmpty()) {
        std::string shown;
        for (const QString& argument : rest) shown += (shown.empty() ? "" : " ") + quorvale::ShownPath(argument.toLocal8Bit().toStdString());
        std::fprintf(stderr, "quorvale: not understood: %s (quorvale --help lists what is)\n", shown.c_str());
        return 2;
    }
    QApplication::setDesktopFileName("org.quorvale.Quorvale");
    QApplication::setWindowIcon(quorvale::AppIcon());
    if (!styleAsked) QApplication::setStyle("Fusion");
    auto sim = std::make_unique<quorvale::FormSimulation>();
    quorvale::TForm1 form(*sim);
    form.show();
    return QApplication::exec();
}
