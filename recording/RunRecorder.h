#pragma once
// Pictures of a Run as it goes: an animated GIF and a folder of numbered PNG files. Each takes
// the world at the Run's start, after every K-th frame of the Run, and after its last frame.
// The GIF is encoded on a thread of its own, so that the Run waits only when the encoder falls
// behind by several frames; PNG files are written as their frames end.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "core/Grid.h"
#include "files/FileReader.h"
#include "session/HeadlessRun.h"

namespace quorvale {

class GifAnimation;
struct SimState;

struct RecordingOptions {
    std::string gifPath; // no GIF when empty
    int gifEvery = 1;
    int gifScale = 2; // 1 or 2 pixels a cell
    int gifShrink = 1; // K > 1: a pixel a K x K block of cells, the block's most common code
    std::string pngFolder; // no PNG files when empty; made when missing
    int pngEvery = 1;

    bool Any() const { return !gifPath.empty() || !pngFolder.empty(); }
};

// Reads a GIF scale: "1" or "2" pixels a cell, or "1/K", a pixel a K x K block of cells; the
// problem, or nothing.
std::string ReadGifScale(const std::string& text, RecordingOptions& options);

// The PNG file of the frame with this number in `folder`: folder/frame-000042.png.
std::string PngFramePath(const std::string& folder, long long frame);

class RunRecorder final : public RunObserver {
public:
    // Whether the outputs could be made, checked without creating or changing anything.
    static FileError CanRecord(const RecordingOptions& options);
    // Opens the outputs and records the world as the Run starts, or says why it cannot.
    static std::variant<std::unique_ptr<RunRecorder>, std::string> Start(const RecordingOptions& options, const SimState& sim);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // After each frame of the Run.
    void FrameDone(const SimState& sim, const FrameStats&) override;
    // After the Run: records its last frame, waits for the encoder, closes every output; the
    // first failure ("path: reason") or nothing.
    FileError Finish(const SimState& sim);

private:
    explicit RunRecorder(const RecordingOptions& options);
    void Record(const SimState& sim, bool gif, bool png);
    void Encode();
    // Waits, holding `lock`, until `ready`; when this thread's waits are to end meanwhile, the
    // encoder is told to give up on its output, and then waited for.
    template <typename Ready> void WaitFor(std::unique_lock<std::mutex>& lock, Ready&& ready);

    RecordingOptions options_;
    std::unique_ptr<GifAnimation> gif_;
    long long framesThisRun_ = 0;
    long long lastGifFrame_ = -1, lastPngFrame_ = -1;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<WorldGrid>> queue_;
    bool done_ = false;
    bool encoded_ = false; // the encoder has taken every frame and ended
    std::atomic<bool> giveUp_ { false };
    std::thread encoder_;
    FileError pngError_; // the first PNG file that could not be written; no more are tried
};

} // namespace quorvale
