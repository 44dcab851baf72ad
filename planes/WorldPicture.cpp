#include "WorldPicture.h"

#include <QImage>
#include <QImageWriter>

#include "core/PixelBuffer.h"

namespace quorvale {

FileError SavePng(const PixelBuffer& pixels, const std::string& path)
{
    const QImage image(reinterpret_cast<const uchar*>(pixels.Data()), pixels.Width(), pixels.Height(),
        pixels.Width() * int(sizeof(Rgb)), QImage::Format_RGB32);
    QImageWriter writer(QString::fromStdString(path), "png");
    if (writer.write(image)) return std::nullopt;
    return path + ": cannot write the picture: " + writer.errorString().toStdString();
}

} // namespace quorvale
