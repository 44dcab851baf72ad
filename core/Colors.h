#pragma once
// Colors as 0xAARRGGBB words, the layout of QImage::Format_RGB32, so that the window can show
// the model's pixel buffers without converting them.

#include <array>
#include <cstdint>

#include "Grid.h"

namespace quorvale {

using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int r, int g, int b) { return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); }
constexpr int RedOf(Rgb color) { return int(color >> 16 & 0xFF); }
constexpr int GreenOf(Rgb color) { return int(color >> 8 & 0xFF); }
constexpr int BlueOf(Rgb color) { return int(color & 0xFF); }

inline constexpr Rgb clBlack = MakeRgb(0, 0, 0);
inline constexpr Rgb clAqua = MakeRgb(0, 255, 255);
inline constexpr Rgb clFuchsia = MakeRgb(255, 0, 255);
inline constexpr Rgb clYellow = MakeRgb(255, 255, 0);
inline constexpr Rgb clSilver = MakeRgb(192, 192, 192);
inline constexpr Rgb clWhite = MakeRgb(255, 255, 255);
inline constexpr Rgb clGray = MakeRgb(128, 128, 128);
inline constexpr Rgb clRed = MakeRgb(255, 0, 0);

// The one color table for every drawing of a cell, indexed by CellCode.
inline constexpr std::array<Rgb, kCodeCount> kCellColors = { clBlack, clAqua, clFuchsia, clYellow, clSilver, clWhite };

} // namespace quorvale
