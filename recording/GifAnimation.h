#pragma once
// An animated GIF of the world view, frame by frame, encoded with giflib. The palette is the six
// cell colors; after the first frame, each frame holds only the rectangle of cells that changed,
// with the unchanged cells transparent when they are most of it, so a calm Run makes a small
// file. The animation loops, and its last frame stays on screen a while before it starts again.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Grid.h"
#include "files/Output.h"

struct GifFileType;

namespace quorvale {

class GifAnimation {
public:
    static constexpr int kFrameDelay = 4; // hundredths of a second
    static constexpr int kLastFrameDelay = 200;

    // Opens the output for `path`, a picture of scale × worldSide pixels square, or says why not.
    // With shrink K > 1 (and scale 1), each pixel is a K × K block of cells instead (the last
    // blocks of a side that K does not divide are narrower): the code most of its cells hold, or
    // of those tied, the one met first in the world file's order (column by column, top down).
    static std::variant<std::unique_ptr<GifAnimation>, std::string> Open(
        const std::string& path, int scale, int worldSide = kWorldSide, int shrink = 1);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // The next frame. It is written when the one after it comes, or at Finish as the last.
    void Add(const WorldGrid& cells);
    // Writes the last frame and the end of the file; the first failure ("path: reason") or nothing.
    FileError Finish();

private:
    GifAnimation(std::unique_ptr<OutputFile> out, int scale, int worldSide, int shrink);
    void Put(const WorldGrid& cells, int delay);
    void Fail(const std::string& what, int gifError);

    std::unique_ptr<OutputFile> out_;
    std::string path_;
    GifFileType* gif_ = nullptr;
    int scale_;
    int shrink_;
    int side_; // of the picture, in cells or blocks
    bool first_ = true;
    WorldGrid shown_; // what a viewer shows after the frames written so far
    std::optional<WorldGrid> held_;
    std::vector<unsigned char> row_;
    FileError error_;
};

} // namespace quorvale
