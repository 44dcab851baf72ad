/*
 * Records a Run's World as GIF frames and numbered PNG files. Start opens the outputs and records
 * the first World, FrameDone records after every K-th frame, and Finish adds the last frame if it
 * is not yet recorded. Record writes a PNG on the Run's own thread but queues a copy of the cells
 * for the GIF, which Encode takes out on a second thread. One mutex and one condition variable
 * guard the queue and the done_ and encoded_ flags, while giveUp_ is atomic because the encoder's
 * waits read it without the lock.
 */
#include "RunRecorder.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "core/StartThread.h"
#include "GifAnimation.h"
#include "core/SimState.h"
#include "files/Output.h"
#include "planes/WorldPicture.h"

namespace quorvale {
namespace {

// Each waiting frame is a full copy of the cells, so this also bounds the memory the queue takes.
constexpr std::size_t kMostWaiting = 8; // frames queued for the GIF before the Run waits for its encoder
constexpr int kPngScale = 2; // the world view's size

// A folder that exists and may be written, or the nearest folder above it that does, so that it
// can be made.
FileError CanMakeFilesIn(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(folder, error);
    // Climbs until something exists: for /data/a/b with only /data present, /data is the folder
    // tested. The root is its own parent, which ends the climb.
    for (;;) {
        const auto status = fs::status(path, error);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) return ShownPath(folder) + ": cannot make files in it: Not a directory";
            if (access(path.c_str(), W_OK | X_OK) != 0) return ShownPath(folder) + ": cannot make files in it: " + std::strerror(errno);
            return std::nullopt;
        }
        if (!path.has_parent_path() || path.parent_path() == path) return ShownPath(folder) + ": cannot make it";
        path = path.parent_path();
    }
}

} // namespace

std::string PngFramePath(const std::string& folder, long long frame)
{
    // Six digits are a minimum: 42 gives frame-000042.png, 1234567 gives frame-1234567.png. The
    // longest long long still fits in 40 characters.
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06lld.png", frame);
    return (std::filesystem::path(folder) / name).string();
}

FileError RunRecorder::CanRecord(const RecordingOptions& options)
{
    if (!options.gifPath.empty())
        if (FileError error = OutputFile::CanWrite(options.gifPath)) return error;
    if (!options.pngFolder.empty()) return CanMakeFilesIn(options.pngFolder);
    return std::nullopt;
}

RunRecorder::RunRecorder(const RecordingOptions& options)
    : options_(options)
{
}

std::string ReadGifScale(const std::string& text, RecordingOptions& options)
{
    // The whole text must be a number from 1 to `most`; 0 stands for every failure, so "", "0" and
    // "4x" are all refused.
    const auto whole = [](std::string_view digits, int most) {
        int value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= most ? value : 0;
    };
    if (text == "1" || text == "2") {
        options.gifScale = text[0] - '0';
        options.gifShrink = 1;
        return {};
    }
    // "1/4" sets scale 1 and shrink 4. Refused text leaves the options as they were.
    if (text.starts_with("1/")) {
        if (const int k = whole(std::string_view(text).substr(2), kMaxSide)) {
            options.gifScale = 1;
            options.gifShrink = k;
            return {};
        }
    }
    return "\"" + CutShort(text, 40) + "\" is not 1, 2 or 1/K (K from 1 to " + std::to_string(kMaxSide) + ")";
}

std::variant<std::unique_ptr<RunRecorder>, std::string> RunRecorder::Start(const RecordingOptions& options, const SimState& sim)
{
    std::unique_ptr<RunRecorder> recorder(new RunRecorder(options));
    if (!options.pngFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.pngFolder, error);
        if (error) return ShownPath(options.pngFolder) + ": cannot make it: " + error.message();
    }
    if (!options.gifPath.empty()) {
        auto opened = GifAnimation::Open(options.gifPath, options.gifScale, sim.Side(), options.gifShrink);
        if (auto* error = std::get_if<std::string>(&opened)) return *error;
        recorder->gif_ = std::move(std::get<std::unique_ptr<GifAnimation>>(opened));
    }
    // The encoder starts only once gif_ is set, since Encode uses it without a lock.
    if (recorder->gif_) recorder->encoder_ = StartThread<std::thread>([r = recorder.get()] { r->Encode(); });
    recorder->Record(sim, !options.gifPath.empty(), !options.pngFolder.empty());
    return recorder;
}

RunRecorder::~RunRecorder()
{
    // Not joinable after Finish, or when no GIF was asked for.
    if (!encoder_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    // Left unfinished (the Run failed): what the GIF waits for is no longer wanted.
    giveUp_.store(true);
    changed_.notify_all();
    encoder_.join();
}

void RunRecorder::FrameDone(const SimState& sim, const FrameStats&)
{
    // Counts from this Run's start, not from the World's frame number. With gifEvery 10, a Run of
    // 25 frames records after its 10th and 20th, and Finish adds the 25th.
    ++framesThisRun_;
    const bool gif = gif_ && framesThisRun_ % options_.gifEvery == 0;
    const bool png = !options_.pngFolder.empty() && framesThisRun_ % options_.pngEvery == 0;
    if (gif || png) Record(sim, gif, png);
}

void RunRecorder::Record(const SimState& sim, bool gif, bool png)
{
    if (png) {
        lastPngFrame_ = sim.FrameNumber;
        // Encoded while the Run waits, so that a PNG frame shows the World of its frame without a
        // copy.
        if (!pngError_) pngError_ = SaveCellsPng(sim.World.Grid(), kPngScale, PngFramePath(options_.pngFolder, sim.FrameNumber));
    }
    if (!gif) return;
    lastGifFrame_ = sim.FrameNumber;
    // Copied because the Run changes the World while the frame waits its turn, and before locking
    // so that the encoder is not held up by the copy.
    auto cells = std::make_unique<WorldGrid>(sim.World.Grid());
    std::unique_lock lock(mutex_);
    // An encoder held up by the GIF's reader holds the Run up here: a stop of this thread's
    // waits makes the encoder give up.
    WaitFor(lock, [&] { return queue_.size() < kMostWaiting; });
    queue_.push_back(std::move(cells));
    changed_.notify_all();
}

template <typename Ready> void RunRecorder::WaitFor(std::unique_lock<std::mutex>& lock, Ready&& ready)
{
    // Wakes every 200 ms even without a notification, since a stop of this thread does not signal
    // changed_. After giving up it still waits for `ready`, so callers may rely on the condition
    // holding on return.
    while (!changed_.wait_for(lock, std::chrono::milliseconds(200), ready)) {
        if (!WaitsShouldEnd()) continue;
        giveUp_.store(true);
        changed_.wait(lock, ready);
        return;
    }
}

void RunRecorder::Encode()
{
    // The GIF's waits on its reader end when the Run's thread gives up on them.
    const WaitsEndWhen givenUp([this] { return giveUp_.load(); });
    for (;;) {
        std::unique_ptr<WorldGrid> cells;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return done_ || !queue_.empty(); });
            // Tests the queue and not done_, so frames queued before done_ was set are still
            // taken.
            if (queue_.empty()) {
                encoded_ = true;
                changed_.notify_all();
                return;
            }
            cells = std::move(queue_.front());
            queue_.pop_front();
        }
        // Wakes a Record waiting for room. Encoding then runs without the lock, so the Run can
        // queue frames meanwhile.
        changed_.notify_all();
        gif_->Add(*cells);
    }
}

FileError RunRecorder::Finish(const SimState& sim)
{
    // Skips an output that already holds this frame, as when the Run's length is a multiple of K
    // or it made no frames.
    const bool gif = gif_ && lastGifFrame_ != sim.FrameNumber;
    const bool png = !options_.pngFolder.empty() && lastPngFrame_ != sim.FrameNumber;
    if (gif || png) Record(sim, gif, png);
    {
        std::unique_lock lock(mutex_);
        done_ = true;
        changed_.notify_all();
        // Waits for encoded_ before joining, because a bare join could not notice a stop and tell
        // the encoder to give up.
        if (encoder_.joinable()) WaitFor(lock, [&] { return encoded_; });
    }
    if (encoder_.joinable()) encoder_.join();
    // With the encoder joined, this thread alone uses gif_. If both outputs failed, the GIF's
    // error is the one returned.
    FileError gifError = gif_ ? gif_->Finish() : std::nullopt;
    gif_.reset();
    return gifError ? gifError : pngError_;
}

} // namespace quorvale
