#include "BitmapPlanes.h"

#include <QBuffer>
#include <QImageReader>

#include "BmpLayout.h"
#include "core/Grid.h"

namespace quorvale {
namespace {

const std::string kNothingLoaded = "No bitmap is loaded: import one first.";

// Larger files are refused unread: a picture of that size is far beyond any use here.
constexpr std::size_t kMostBitmapBytes = std::size_t(256) << 20;

} // namespace

std::variant<QImage, std::string> LoadBitmapFile(const std::string& path)
{
    std::string bytes;
    if (FileError error = ReadWholeFile(path, kMostBitmapBytes, bytes)) return *error;
    return DecodeBitmap(bytes, path);
}

std::variant<QImage, std::string> DecodeBitmap(std::string_view bytes, const std::string& name)
{
    const auto refused = [&name](const std::string& why) { return name + ": not a readable bitmap: " + why; };
    auto read = ReadBmpLayout(bytes);
    if (auto* error = std::get_if<std::string>(&read)) return refused(*error);
    const BmpLayout& layout = std::get<BmpLayout>(read);
    if (layout.width < kWorldSide || layout.height < kWorldSide) {
        return name + ": the picture is " + std::to_string(layout.width) + " x " + std::to_string(layout.height)
            + " pixels; it must be at least " + std::to_string(kWorldSide) + " x " + std::to_string(kWorldSide);
    }
    std::vector<bool> given;
    if (const std::string gap = CheckPixelData(bytes, layout, given); !gap.empty()) return refused(gap);

    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    const QImage decoded = reader.read();
    if (decoded.isNull()) return refused(reader.errorString().toStdString());
    if (decoded.width() != layout.width || decoded.height() != layout.height) {
        return refused("the decoder made a " + std::to_string(decoded.width()) + " x " + std::to_string(decoded.height())
            + " picture of it");
    }

    // Only the top-left 200 x 200 is ever used. A plain format conversion: the values come
    // through as they are, with no color management. Then every pixel the file gives has its
    // channels widened to full range; a pixel a run-length picture skips is black.
    QImage picture = decoded.copy(0, 0, kWorldSide, kWorldSide).convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < kWorldSide; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < kWorldSide; ++x) {
            uchar* pixel = row + 3 * x;
            const bool fromFile = given.empty() || given[std::size_t(y) * std::size_t(layout.width) + std::size_t(x)];
            for (int c = 0; c < 3; ++c)
                pixel[c] = fromFile ? uchar(WidenChannel(pixel[c], layout.channelBits[std::size_t(c)])) : 0;
        }
    }
    return picture;
}

RgbRows RowsOf(const QImage& picture) { return { picture.constBits(), long(picture.bytesPerLine()) }; }

FileError ImportBitmap(Simulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path)
{
    if (path) {
        auto result = LoadBitmapFile(*path);
        if (auto* error = std::get_if<std::string>(&result)) return *error;
        loaded.image = std::get<QImage>(std::move(result));
    }
    if (loaded.image.isNull()) return kNothingLoaded;
    CopyBitmapToPlanes(sim, RowsOf(loaded.image));
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

FileError RenderLoadedBitmap(Simulation& sim, const LoadedBitmap& loaded)
{
    if (loaded.image.isNull()) return kNothingLoaded;
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

} // namespace quorvale
