#pragma once
// Qt's own decoding of a checked BMP, for the tests and the fuzz target to hold the program's
// decoder (planes/BmpPixels.h) against an independent one, pixel for pixel: the top-left
// side x side as 24-bit RGB, channels widened as the program widens them, an index past the
// color table black, the pixels a run-length stream skips black.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "planes/BmpLayout.h"

namespace quorvale::testing {

inline std::optional<std::vector<std::uint8_t>> QtBitmapPixels(std::string_view file, const CheckedBitmap& checked, int side = kWorldSide)
{
    const BmpLayout& layout = checked.layout;
    QByteArray data = QByteArray::fromRawData(file.data(), qsizetype(file.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    reader.setAllocationLimit(int(kMostBmpPixels * 4 >> 20));
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.width() != layout.width || decoded.height() != layout.height) return std::nullopt;
    const QList<QRgb> table = decoded.colorTable();
    const bool indexed = decoded.depth() <= 8;
    std::array<std::array<std::uint8_t, 256>, 3> widened;
    for (std::size_t c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) widened[c][std::size_t(v)] = std::uint8_t(WidenChannel(v, layout.channelBits[c]));
    std::vector<std::uint8_t> rgb(std::size_t(3 * side) * std::size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            QRgb color = qRgb(0, 0, 0);
            if (!checked.given.empty() && !checked.given[std::size_t(y) * std::size_t(layout.width) + std::size_t(x)]) {
                // skipped by the run-length stream
            } else if (indexed) {
                const int index = decoded.pixelIndex(x, y);
                if (index < table.size()) color = table[index];
            } else {
                color = line[x];
            }
            std::uint8_t* out = &rgb[3 * (std::size_t(y) * std::size_t(side) + std::size_t(x))];
            out[0] = widened[0][std::size_t(qRed(color))];
            out[1] = widened[1][std::size_t(qGreen(color))];
            out[2] = widened[2][std::size_t(qBlue(color))];
        }
    }
    return rgb;
}

} // namespace quorvale::testing
