/*
 * Builds each button's images by filling the grid cells InShape accepts, one gray-blue glyph
 * shared by the first three states and a black one on yellow for the last.
 */
#include "ShapeGlyphs.h"

#include <QImage>
#include <QPainter>

namespace quorvale {
namespace {

constexpr int kImageSize = 20;
// Three squares from offset 1 cover pixels 1 to 18, leaving a one-pixel margin in the 20-pixel
// image.
constexpr int kSquare = 6;

bool InShape(int shape, int col, int row)
{
    const bool center = col == 1 && row == 1;
    const bool corner = col != 1 && row != 1;
    if (center) return false;
    if (shape == 1) return corner;
    if (shape == 2) return !corner;
    // Any shape but 1 and 2 fills all eight outer cells.
    return true;
}

QPixmap Glyph(int shape, QColor square, QColor background)
{
    QImage image(kImageSize, kImageSize, QImage::Format_ARGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                if (InShape(shape, col, row)) painter.fillRect(1 + kSquare * col, 1 + kSquare * row, kSquare, kSquare, square);
    }
    // The lower-left pixel holds the glyph's transparent color, which occurs nowhere else.
    image.setPixel(0, kImageSize - 1, qRgba(0, 0, 0, 0));
    return QPixmap::fromImage(image);
}

} // namespace

std::array<QPixmap, 4> NeighborhoodGlyphs(int shape)
{
    const QColor grayBlue(188, 193, 204), white(255, 255, 255);
    const QPixmap up = Glyph(shape, grayBlue, white);
    return { up, up, up, Glyph(shape, Qt::black, QColor(251, 251, 111)) };
}

} // namespace quorvale
