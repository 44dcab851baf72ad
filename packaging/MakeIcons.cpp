// Renders the icon's SVG into the PNG sizes desktops look for: OUT/SIZExSIZE/apps/NAME.png.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Exit status 2 means wrong arguments, 1 an unusable SVG or a failed write; sizes written before a
// failure stay on disk.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons ICON.svg OUTPUT_FOLDER\n");
        return 2;
    }
    // Must come before QGuiApplication is constructed, which picks its platform then; "offscreen"
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "make_icons: %s: not an SVG picture\n", argv[1]);
        return 1;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[1])).completeBaseName();
    for (const int size : { 16, 24, 32, 48, 64, 128, 256 }) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialized, and the SVG need not cover them all.
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // The painter must let go of the image before it is saved.
        painter.end();
        if (!QDir().mkpath(folder) || !icon.save(folder + "/" + name + ".png", "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
