#include "WorldFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "WorldText.h"
#include "core/Counts.h"
#include "core/Simulation.h"

namespace quorvale {
namespace {

std::string Failure(const std::string& path, const std::string& reason) { return path + ": " + reason; }

std::string SystemReason() { return std::strerror(errno); }

} // namespace

FileError SaveWorld(const Simulation& sim, const std::string& path)
{
    const std::string text = WorldText(sim.World.Grid());
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return Failure(path, "cannot create a file in its folder: " + SystemReason());

    // The file keeps the permissions it had; a new one gets those a plain create would give.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        fchmod(fd, existing.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }

    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += std::size_t(n);
    }
    bool ok = written == text.size();
    std::string reason = ok ? "" : "writing failed: " + SystemReason();
    if (ok && fsync(fd) != 0) {
        ok = false;
        reason = "writing failed: " + SystemReason();
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = "writing failed: " + SystemReason();
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = "cannot replace it: " + SystemReason();
    }
    if (!ok) {
        std::remove(temp.c_str());
        return Failure(path, reason);
    }
    return std::nullopt;
}

FileError OpenWorld(Simulation& sim, const std::optional<std::string>& path)
{
    ResetFrameNumber(sim);
    FileError error;
    if (path) {
        std::ifstream in(*path, std::ios::binary);
        if (!in) {
            error = Failure(*path, "cannot open it: " + SystemReason());
        } else {
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) {
                error = Failure(*path, "reading failed: " + SystemReason());
            } else {
                auto parsed = ParseWorldText(text);
                if (auto* world = std::get_if<WorldGrid>(&parsed)) sim.World.Assign(*world);
                else error = Failure(*path, "not a world file: " + std::get<WorldTextError>(parsed).Describe());
            }
        }
    }
    CountPopulation(sim);
    ShowAgentCounts(sim);
    return error;
}

} // namespace quorvale
