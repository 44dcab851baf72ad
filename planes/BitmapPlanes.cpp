/*
 * Takes a BMP file to a picture in stages: read the bytes, check them, decode the pixels. A
 * refusal at any stage travels up as text, and the import for a bare state writes to the loaded
 * picture and the planes only after all stages succeed.
 */
#include "BitmapPlanes.h"

#include "BmpLayout.h"
#include "BmpPixels.h"
#include "core/SimState.h"

namespace quorvale {

std::variant<RgbPicture, std::string> LoadBitmapFile(const std::string& path, Waiting waiting, int side)
{
    std::string bytes;
    if (FileError error = ReadWholeFile(path, kMostBmpFileBytes, bytes, waiting, MayBeBmp)) return *error;
    return DecodeBitmap(bytes, ShownPath(path), side);
}

std::variant<RgbPicture, std::string> DecodeBitmap(std::string_view bytes, const std::string& name, int side)
{
    auto checked = CheckBitmapFile(bytes, name, side);
    if (auto* refusal = std::get_if<std::string>(&checked)) return *refusal;
    // The decoder must get the same bytes and side that were checked, since the layout's offsets
    // refer to them.
    return RgbPicture { side, DecodeBmpPixels(bytes, std::get<CheckedBitmap>(checked), side) };
}

FileError ImportBitmap(SimState& state, LoadedBitmap& loaded, const std::string& path, Waiting waiting)
{
    // The side comes from the state, so the picture has one pixel for each cell.
    auto result = LoadBitmapFile(path, waiting, state.Side());
    if (auto* error = std::get_if<std::string>(&result)) return *error;
    loaded.picture = std::get<RgbPicture>(std::move(result));
    CopyBitmapToPlanes(state, loaded.picture.Rows());
    return std::nullopt;
}

} // namespace quorvale
