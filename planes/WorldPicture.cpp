#include "WorldPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "ImageCodecThread.h"
#include "core/Colors.h"
#include "core/PixelBuffer.h"
#include "files/Output.h"

namespace quorvale {
namespace {

QByteArray EncodePng(const QImage& image, std::string& refusal)
{
    QByteArray png;
    OnImageCodecThread([&] {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) refusal = writer.errorString().toStdString();
    });
    return png;
}

// Encoded in memory, so that the file's own failures are the operating system's to name.
FileError WritePng(const QImage& image, const std::string& path)
{
    auto opened = OutputFile::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    std::string refusal;
    const QByteArray png = EncodePng(image, refusal);
    if (!refusal.empty()) return ShownPath(path) + ": cannot encode the picture: " + refusal;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(std::string_view(png.constData(), std::size_t(png.size())));
    return out.Finish();
}

QImage ImageOf(const PixelBuffer& pixels)
{
    return QImage(
        reinterpret_cast<const uchar*>(pixels.Data()), pixels.Width(), pixels.Height(), pixels.Width() * int(sizeof(Rgb)), QImage::Format_RGB32);
}

} // namespace

FileError SavePng(const PixelBuffer& pixels, const std::string& path) { return WritePng(ImageOf(pixels), path); }

std::string PngBytes(const PixelBuffer& pixels, std::string& refusal)
{
    const QByteArray png = EncodePng(ImageOf(pixels), refusal);
    return refusal.empty() ? std::string(png.constData(), std::size_t(png.size())) : std::string();
}

FileError SaveCellsPng(const WorldGrid& cells, int scale, const std::string& path)
{
    const int side = cells.Side() * scale;
    QImage image(side, side, QImage::Format_Indexed8);
    if (image.isNull()) return ShownPath(path) + ": a " + std::to_string(side) + " x " + std::to_string(side) + " picture is too big to make";
    image.setColorTable(QList<QRgb>(kCellColors.begin(), kCellColors.end()));
    for (int py = 0; py < side; ++py) {
        uchar* line = image.scanLine(py);
        for (int px = 0; px < side; ++px) line[px] = cells[cells.Index(px / scale, py / scale)];
    }
    return WritePng(image, path);
}

} // namespace quorvale
