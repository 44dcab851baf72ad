#pragma once
// A picture of the world view: the model's pixel buffer written as a PNG file.

#include <string>

#include "files/FileReader.h"

namespace quorvale {

class PixelBuffer;

FileError SavePng(const PixelBuffer& pixels, const std::string& path);

} // namespace quorvale
