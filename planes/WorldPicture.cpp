#include "WorldPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "core/PixelBuffer.h"
#include "files/Output.h"

namespace quorvale {

FileError SavePng(const PixelBuffer& pixels, const std::string& path)
{
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    // Encoded in memory, so that the file's own failures are the operating system's to name.
    const QImage image(reinterpret_cast<const uchar*>(pixels.Data()), pixels.Width(), pixels.Height(),
        pixels.Width() * int(sizeof(Rgb)), QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return path + ": cannot encode the picture: " + writer.errorString().toStdString();
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(std::string_view(png.constData(), std::size_t(png.size())));
    return out.Finish();
}

} // namespace quorvale
