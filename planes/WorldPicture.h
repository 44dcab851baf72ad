#pragma once
// Pictures of the world as PNG files: the model's pixel buffer of the world view, or the cells
// themselves in the same colors.

#include <string>

#include "core/Grid.h"
#include "files/FileReader.h"

namespace quorvale {

class PixelBuffer;

FileError SavePng(const PixelBuffer& pixels, const std::string& path);

// The pixels as the bytes of a PNG file; empty, with the encoder's reason in `refusal`, when it
// refuses.
std::string PngBytes(const PixelBuffer& pixels, std::string& refusal);

// Each cell a scale × scale square in its color, as the world view shows it at scale 2.
FileError SaveCellsPng(const WorldGrid& cells, int scale, const std::string& path);

} // namespace quorvale
