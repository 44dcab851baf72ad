#include "AppIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quorvale {

QIcon AppIcon()
{
    // Drawn here rather than by Qt's SVG icon plugin, which a desktop may not have installed.
    QSvgRenderer svg(QStringLiteral(":/org.quorvale.Quorvale.svg"));
    QIcon icon;
    if (!svg.isValid()) return icon;
    for (const int size : { 16, 24, 32, 48, 64, 128, 256 }) {
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

} // namespace quorvale
