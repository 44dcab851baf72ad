#include "BitmapPlanes.h"

#include <QBuffer>
#include <array>
#include <QImageReader>

#include "BmpLayout.h"
#include "ImageCodecThread.h"
#include "core/Grid.h"
#include "form/FormSimulation.h"

namespace quorvale {

std::variant<QImage, std::string> LoadBitmapFile(const std::string& path, Waiting waiting, int side)
{
    std::string bytes;
    if (FileError error = ReadWholeFile(path, kMostBmpFileBytes, bytes, waiting, MayBeBmp)) return *error;
    return DecodeBitmap(bytes, ShownPath(path), side);
}

std::variant<QImage, std::string> DecodeBitmap(std::string_view bytes, const std::string& name, int side)
{
    auto checked = CheckBitmapFile(bytes, name, side);
    if (auto* refusal = std::get_if<std::string>(&checked)) return *refusal;
    const BmpLayout& layout = std::get<CheckedBitmap>(checked).layout;
    const std::vector<bool>& given = std::get<CheckedBitmap>(checked).given;
    const auto refused = [&name](const std::string& why) { return name + ": not a readable bitmap: " + why; };

    QImage decoded;
    std::string failure;
    OnImageCodecThread([&] {
        QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device, "bmp");
        // Every picture the checks let through fits: the largest decodes to 4 bytes a pixel.
        reader.setAllocationLimit(int(kMostBmpPixels * 4 >> 20));
        decoded = reader.read();
        if (decoded.isNull()) failure = reader.errorString().toStdString();
    });
    if (decoded.isNull()) return refused(failure);
    if (decoded.width() != layout.width || decoded.height() != layout.height) {
        return refused("the decoder made a " + std::to_string(decoded.width()) + " x " + std::to_string(decoded.height()) + " picture of it");
    }

    // Only the top-left side x side is ever used, and only the pixels the file gives are read: a
    // pixel a run-length picture skips is black, whatever the decoder left there. The values
    // come through as they are, with no color management, each channel widened to full range;
    // an index past the color table is black too.
    const QList<QRgb> table = decoded.colorTable();
    const bool indexed = decoded.depth() <= 8;
    std::array<std::array<uchar, 256>, 3> widened;
    for (std::size_t c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) widened[c][std::size_t(v)] = uchar(WidenChannel(v, layout.channelBits[c]));
    QImage picture(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        uchar* out = picture.scanLine(y);
        const auto* rgb = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            QRgb color = qRgb(0, 0, 0);
            if (!given.empty() && !given[std::size_t(y) * std::size_t(layout.width) + std::size_t(x)]) {
                // skipped by the run-length stream
            } else if (indexed) {
                const int index = decoded.pixelIndex(x, y);
                if (index < table.size()) color = table[index];
            } else {
                color = rgb[x];
            }
            out[3 * x] = widened[0][std::size_t(qRed(color))];
            out[3 * x + 1] = widened[1][std::size_t(qGreen(color))];
            out[3 * x + 2] = widened[2][std::size_t(qBlue(color))];
        }
    }
    return picture;
}

RgbRows RowsOf(const QImage& picture) { return { picture.constBits(), long(picture.bytesPerLine()) }; }

FileError ImportBitmap(SimState& state, LoadedBitmap& loaded, const std::string& path, Waiting waiting)
{
    auto result = LoadBitmapFile(path, waiting, state.Side());
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    loaded.image = std::get<QImage>(std::move(result));
    CopyBitmapToPlanes(state, RowsOf(loaded.image));
    return std::nullopt;
}

FileError ImportBitmap(FormSimulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path, Waiting waiting)
{
    if (path) {
        auto result = LoadBitmapFile(*path, waiting);
        if (auto* error = std::get_if<std::string>(&result)) return *error;
        loaded.image = std::get<QImage>(std::move(result));
    }
    if (loaded.image.isNull()) return kNothingLoaded;
    CopyBitmapToPlanes(sim.State, RowsOf(loaded.image));
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

FileError RenderLoadedBitmap(FormSimulation& sim, const LoadedBitmap& loaded)
{
    if (loaded.image.isNull()) return kNothingLoaded;
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

} // namespace quorvale
