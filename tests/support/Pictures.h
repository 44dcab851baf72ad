#pragma once
// Reading back the pictures of a Run: which cell each pixel shows, and the frames of an animated
// GIF as a viewer composes them (Qt's reader draws each frame over the ones before it).

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <string>
#include <vector>

#include "core/Colors.h"
#include "core/Grid.h"

namespace quorvale::testing {

// The cells a picture shows at `scale` pixels a cell; `wellFormed` is false for a picture of the
// wrong size, a pixel of no cell color, or a cell whose pixels disagree.
inline WorldGrid CellsOf(const QImage& image, int scale, bool& wellFormed, int side = kWorldSide)
{
    WorldGrid cells(side);
    wellFormed = image.width() == side * scale && image.height() == side * scale;
    if (!wellFormed) return cells;
    for (int px = 0; px < image.width(); ++px)
        for (int py = 0; py < image.height(); ++py) {
            const Rgb color = image.pixel(px, py) | 0xFF000000u;
            const auto code = std::find(kCellColors.begin(), kCellColors.end(), color) - kCellColors.begin();
            auto& cell = cells[cells.Index(px / scale, py / scale)];
            if (code == kCodeCount || (px % scale + py % scale > 0 && cell != code)) wellFormed = false;
            cell = std::uint8_t(code);
        }
    return cells;
}

struct DecodedGif {
    std::vector<WorldGrid> frames;
    std::vector<int> delays;
    int loops = 0;
    bool wellFormed = true;
};

inline DecodedGif DecodeGif(const std::string& path, int scale, int side = kWorldSide)
{
    DecodedGif gif;
    QImageReader reader(QString::fromStdString(path), "gif");
    gif.loops = reader.loopCount();
    for (QImage image; reader.read(&image);) {
        bool ok = false;
        gif.frames.push_back(CellsOf(image, scale, ok, side));
        gif.delays.push_back(reader.nextImageDelay());
        gif.wellFormed = gif.wellFormed && ok;
    }
    return gif;
}

// The frame numbers a recording keeps: the start, every k-th frame, the last.
inline std::vector<long long> KeptFrames(long long last, int every)
{
    std::vector<long long> frames;
    for (long long f = 0; f <= last; f += every) frames.push_back(f);
    if (frames.back() != last) frames.push_back(last);
    return frames;
}

} // namespace quorvale::testing
