/*
 * Checks how output reaches a path: what is replaced, what is written in place, and what is
 * refused with a message. SaveWorld and OutputFile are run against real files, links, pipes and
 * devices in a temporary folder, and the result is read back together with type, mode, owner and
 * the number of folder entries. Output to a regular file appears only after Finish; dropping the
 * OutputFile before that must leave the old content. Cases about permissions go through a child
 * process that gives up root, as root would pass the permission checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "files/Output.h"
#include "support/TempDir.h"
#include "support/Worlds.h"
#include "worldfile/WorldFile.h"
#include "worldfile/WorldText.h"

namespace quorvale {
namespace {

using testing::ReadAll;
using testing::TempDir;

constexpr uid_t kNobody = 65534;

// What `save` returns when run by a user without privileges: by "nobody" in a child process
// when the tests run as root, by the test itself otherwise.
FileError SaveUnprivileged(const std::function<FileError()>& save)
{
    // Without root there are no privileges to drop, so the save runs right here.
    if (geteuid() != 0) return save();
    int result[2];
    if (pipe(result) != 0) return "no pipe";
    // The child works on a copy of this process's memory, so a result stored in a variable would
    // be lost to the parent. It comes back through the pipe instead.
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        // The group goes first: once the user id is no longer root, setgid would be refused. On
        // failure the child leaves without writing, which the parent reports as a save that did
        // not report.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        const FileError error = save();
        // The first letter tells success from failure, and makes even success a non-empty message.
        // No bytes at all then means the child ended before it could report.
        const std::string message = error ? "E" + *error : "K";
        [[maybe_unused]] const ssize_t n = write(result[1], message.data(), message.size());
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // would otherwise run or be flushed a second time.
        _exit(0);
    }
    // The parent's own write end must be closed, or the read loop below would wait for an end of
    // file that cannot come.
    close(result[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(result[0], buffer, sizeof buffer)) > 0;) message.append(buffer, std::size_t(n));
    close(result[0]);
    // Reaps the child only after the pipe is drained, so a child blocked on a full pipe cannot
    // leave both sides waiting.
    waitpid(child, nullptr, 0);
    if (message.empty()) return "the unprivileged save did not report";
    if (message[0] == 'K') return std::nullopt;
    return message.substr(1);
}

struct stat StatOf(const std::string& path)
{
    struct stat info { };
    // lstat looks at the link itself, not its target, which the S_ISLNK checks rely on. If it
    // fails, the zeroed struct is returned and the mode checks fail.
    lstat(path.c_str(), &info);
    return info;
}

int FilesIn(const std::string& folder)
{
    // Counts entries of any kind, hidden ones included, so a leftover temporary whose name starts
    // with a dot is noticed.
    int n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(Output, EachKindOfTargetGetsWhatAPlainWriteWouldGive)
{
    auto sim = testing::NewSimulation(3);
    testing::FillAll(*sim, CellYellow);
    const std::string world = WorldText(sim->State.World.Grid());
    const bool root = geteuid() == 0;

    // One target and its expected outcome. The loop below calls make, save and check in that
    // order, with a new folder for each case that runs.
    struct Case {
        const char* name;
        // The case is skipped without root, as its setup needs a root-owned file, a change of
        // owner or a device node.
        bool needsRoot;
        std::function<std::string(TempDir&)> make; // makes the target, gives its path
        std::function<FileError(const std::string&)> save;
        const char* says; // empty: saved
        std::function<void(TempDir&, const std::string&)> check;
    };
    const auto save = [&](const std::string& path) { return SaveWorld(sim->State.World, path); };
    const auto saveUnprivileged = [&](const std::string& path) { return SaveUnprivileged([&] { return SaveWorld(sim->State.World, path); }); };
    // Outlives the lambdas because the descriptor case opens the pipe in make and uses and closes
    // both ends in save.
    int pipeEnds[2] = { -1, -1 };
    const Case cases[] = {
        { "a read-only file", false,
            [](TempDir& d) {
                const std::string p = d.Write("w.txt", "old");
                chmod(p.c_str(), 0444);
                return p;
            },
            saveUnprivileged, "cannot write it: Permission denied",
            [](TempDir&, const std::string& p) {
                EXPECT_EQ(ReadAll(p), "old");
                EXPECT_EQ(StatOf(p).st_mode & 0777, 0444u);
            } },
        { "someone else's file", true, [](TempDir& d) { return d.Write("w.txt", "old"); }, saveUnprivileged, "cannot write it: Permission denied",
            [](TempDir&, const std::string& p) {
                EXPECT_EQ(ReadAll(p), "old");
                EXPECT_EQ(StatOf(p).st_uid, 0u) << "the owner stays";
            } },
        { "someone else's file the user may write", true,
            [](TempDir& d) {
                const std::string p = d.Write("w.txt", "old");
                chown(p.c_str(), kNobody, kNobody);
                // An unusual mode, so that a replacement file created with default bits would be
                // noticed.
                chmod(p.c_str(), 0604);
                return p;
            },
            save, "",
            [&](TempDir&, const std::string& p) {
                EXPECT_EQ(ReadAll(p), world);
                EXPECT_EQ(StatOf(p).st_uid, kNobody) << "the owner is kept";
                EXPECT_EQ(StatOf(p).st_mode & 0777, 0604u) << "and the permission bits";
            } },
        { "the user's file in a folder they may not write", false,
            [](TempDir& d) {
                std::filesystem::create_directory(d.File("locked"));
                // Longer than the World's text, so that a write in place must cut the old tail.
                const std::string p = d.Write("locked/w.txt", std::string(200000, '5'));
                // Under root this hands the file to the user the child becomes. Without root the
                // tester already owns it, and the result is not needed.
                chown(p.c_str(), kNobody, kNobody);
                // Without write permission on the folder no temporary can be created or renamed
                // there, though the file itself stays writable.
                chmod(d.File("locked").c_str(), 0555);
                return p;
            },
            saveUnprivileged, "",
            [&](TempDir& d, const std::string& p) {
                EXPECT_EQ(ReadAll(p), world) << "written in place, as a plain write would";
                EXPECT_EQ(FilesIn(d.File("locked")), 1) << "nothing else in the folder";
                // Gives the write bit back: without it, a user other than root could not delete
                // the file inside.
                chmod(d.File("locked").c_str(), 0755);
            } },
        { "a symbolic link", false,
            [](TempDir& d) {
                const std::string real = d.Write("real.txt", "old");
                std::filesystem::create_directory(d.File("links"));
                // The link text is relative to the folder holding the link, so links/w.txt leads
                // to real.txt one level up. Resolving it against the working directory would miss
                // the file.
                std::filesystem::create_symlink("../real.txt", d.File("links/w.txt"));
                return d.File("links/w.txt");
            },
            save, "",
            [&](TempDir& d, const std::string& p) {
                EXPECT_TRUE(S_ISLNK(StatOf(p).st_mode)) << "the link stays a link";
                EXPECT_EQ(ReadAll(d.File("real.txt")), world);
                EXPECT_EQ(FilesIn(d.File("links")), 1) << "nothing else beside the link";
            } },
        { "a dangling symbolic link", false,
            [](TempDir& d) {
                // The target does not exist yet; saving must create made.txt and keep the link.
                std::filesystem::create_symlink("made.txt", d.File("w.txt"));
                return d.File("w.txt");
            },
            save, "",
            [&](TempDir& d, const std::string& p) {
                EXPECT_TRUE(S_ISLNK(StatOf(p).st_mode));
                EXPECT_EQ(ReadAll(d.File("made.txt")), world);
            } },
        { "a FIFO", false,
            [](TempDir& d) {
                mkfifo(d.File("fifo").c_str(), 0644);
                return d.File("fifo");
            },
            [&](const std::string& p) {
                std::string read;
                // Opening a FIFO for writing normally waits for a reader, and a pipe holds only a
                // limited number of bytes. The reader therefore has to run beside the save, not
                // after it.
                std::thread reader([&] { read = ReadAll(p); });
                const FileError error = save(p);
                reader.join();
                EXPECT_EQ(read, world) << "the reader gets the world";
                return error;
            },
            "", [](TempDir&, const std::string& p) { EXPECT_TRUE(S_ISFIFO(StatOf(p).st_mode)) << "written into, not replaced"; } },
        // "/dev/stdout" when standard output is a pipe: the link names "pipe:[...]", no path.
        { "a descriptor's link into a pipe", false,
            [&](TempDir&) {
                EXPECT_EQ(pipe(pipeEnds), 0);
                return "/proc/self/fd/" + std::to_string(pipeEnds[1]);
            },
            [&](const std::string& p) {
                std::string read;
                std::thread reader([&] {
                    char chunk[4096];
                    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) read.append(chunk, std::size_t(n));
                });
                const FileError error = save(p);
                // The reader's loop ends at end of file, which comes only when no write end is
                // open. Closing after the join would deadlock.
                close(pipeEnds[1]);
                reader.join();
                close(pipeEnds[0]);
                EXPECT_EQ(read, world) << "the reader gets the world";
                return error;
            },
            "", [](TempDir&, const std::string&) {} },
        { "a device node", true,
            [](TempDir& d) {
                mknod(d.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3));
                return d.File("null");
            },
            save, "", [](TempDir&, const std::string& p) { EXPECT_TRUE(S_ISCHR(StatOf(p).st_mode)) << "written into, not replaced"; } },
        { "a full device", false, [](TempDir&) { return std::string("/dev/full"); }, save, "writing failed: No space left on device",
            [](TempDir&, const std::string& p) { EXPECT_TRUE(S_ISCHR(StatOf(p).st_mode)); } },
        { "a folder", false,
            [](TempDir& d) {
                std::filesystem::create_directory(d.File("folder"));
                return d.File("folder");
            },
            save, "cannot write it: Is a directory", [](TempDir&, const std::string&) {} },
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) {
            std::cout << "  (" << c.name << ": only root can make this target)\n";
            continue;
        }
        TempDir dir;
        chmod(dir.File("").c_str(), 0777); // reachable by the unprivileged user
        const std::string path = c.make(dir);
        const FileError error = c.save(path);
        // An empty text means the save must succeed; otherwise the error must contain the path
        // followed by a colon, and this text.
        if (*c.says) {
            ASSERT_TRUE(error) << c.name;
            EXPECT_NE(error->find(path + ": "), std::string::npos) << *error;
            EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.name << ": " << error.value_or("");
        }
        c.check(dir, path);
    }
}

TEST(Output, AWriteThatFailsLeavesTheOldFileAndNoTemporaryOne)
{
    TempDir dir;
    const std::string path = dir.Write("rows.csv", "old rows");
    {
        auto opened = OutputFile::Open(path);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OutputFile>>(opened));
        // Finish is not called, so leaving the block destroys the output unfinished.
        std::get<std::unique_ptr<OutputFile>>(opened)->Write("new rows, never finished");
    }
    EXPECT_EQ(ReadAll(path), "old rows") << "an output given up replaces nothing";
    // Only rows.csv remains, so the abandoned temporary is gone too.
    EXPECT_EQ(FilesIn(dir.File("")), 1);

    auto opened = OutputFile::Open(path);
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(std::string(200000, 'x'));
    EXPECT_EQ(ReadAll(path), "old rows") << "nothing shows before the end";
    EXPECT_EQ(out.Finish(), std::nullopt);
    EXPECT_EQ(ReadAll(path), std::string(200000, 'x'));
    EXPECT_EQ(FilesIn(dir.File("")), 1);
}

} // namespace
} // namespace quorvale

namespace quorvale {
namespace {

// Returns the opening error if there is one, else what Finish reports. Write's outcome is not
// looked at here, so a failed write has to surface in Finish. The reference stays valid because
// `opened` owns the object until the return.
FileError WriteThrough(const std::string& path, const std::string& bytes, Waiting waiting = Waiting::Allowed)
{
    auto opened = OutputFile::Open(path, waiting);
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);
    out.Write(bytes);
    return out.Finish();
}

TEST(Output, APathNamingAnOpenDescriptorIsWrittenThroughIt)
{
    // As a shell's `>>` leaves it: appending, whatever the path that names it.
    TempDir dir;
    const std::string log = dir.Write("log", "OLD\n");
    // O_APPEND belongs to this open descriptor. Opening the path anew would not inherit it, and
    // replacing the file would lose the "OLD" line.
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    // Three spellings of the same descriptor. Each writes its own path as the text, so the log
    // shows which arrived and in what order.
    for (const std::string& path : { "/proc/self/fd/" + number, "/dev/fd/" + number, "/proc/" + std::to_string(getpid()) + "/fd/" + number })
        EXPECT_EQ(WriteThrough(path, path + "\n"), std::nullopt) << path;
    EXPECT_EQ(ReadAll(log), "OLD\n/proc/self/fd/" + number + "\n/dev/fd/" + number + "\n/proc/" + std::to_string(getpid()) + "/fd/" + number + "\n");
    EXPECT_EQ(FilesIn(dir.Path()), 1) << "no temporary, no replaced file";
    // Querying the descriptor's flags gives -1 once it is closed, so this shows that Finish did
    // not close a descriptor it was only lent.
    EXPECT_GE(fcntl(fd, F_GETFD), 0) << "the descriptor itself stays open";
    close(fd);

    // A descriptor open only for reading takes no bytes: its path leads to the file, written
    // the safe way.
    const int reading = open(log.c_str(), O_RDONLY);
    EXPECT_EQ(WriteThrough("/proc/self/fd/" + std::to_string(reading), "new\n"), std::nullopt);
    // The old lines are gone: this write replaced the content instead of appending.
    EXPECT_EQ(ReadAll(log), "new\n");
    close(reading);
}

TEST(Output, AFifoNobodyReadsIsRefusedAtOnceWhenWaitingIsNot)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Nothing has opened the other end, so a waiting open would hang the test here.
    EXPECT_EQ(WriteThrough(fifo, "x", Waiting::Never), fifo + ": cannot write it: no program is reading it");
    auto read = FileReader::Open(fifo, Waiting::Never);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), fifo + ": cannot open it: it is not a regular file");
    // With a reader there, the bytes go to it.
    std::string got;
    std::thread reader([&] { got = ReadAll(fifo); });
    FileError written;
    // The thread may not have opened the FIFO yet, and until it does the write is refused. The
    // loop retries up to 500 times with 2 ms pauses, about a second in all, and stops at the first
    // success.
    for (int tries = 0; tries < 500; ++tries) {
        written = WriteThrough(fifo, "rows\n", Waiting::Never);
        if (!written) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    EXPECT_EQ(written, std::nullopt);
    EXPECT_EQ(got, "rows\n");
}

TEST(Output, TemporariesOfRunsThatEndedAreRemovedWhenTheirFileIsWrittenAgain)
{
    TempDir dir;
    // Forking and reaping a child yields a process id that has just ended. Without the waitpid it
    // would linger as a zombie, and its id would still count as existing.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    // The name carries the output's name, the writer's process id and a six-character suffix. Only
    // this one matches w.txt and belongs to an ended process.
    const std::string stale = dir.Write(".w.txt.quorvale-" + std::to_string(ended) + "-a1B2c3", "half");
    // The parent process is still running, so its temporary may be in use and must stay.
    const std::string live = dir.Write(".w.txt.quorvale-" + std::to_string(getppid()) + "-a1B2c3", "under way");
    const std::string otherFile = dir.Write(".v.txt.quorvale-" + std::to_string(ended) + "-a1B2c3", "another output's");
    // The longer suffix does not fit the pattern, so the name must be taken for a user's own file.
    const std::string notOurs = dir.Write(".w.txt.quorvale-" + std::to_string(ended) + "-toolongname", "a user's");
    ASSERT_EQ(WriteThrough(dir.File("w.txt"), "world"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& kept : { live, otherFile, notOurs }) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_EQ(ReadAll(dir.File("w.txt")), "world");
}

TEST(Output, PathsInMessagesCannotSplitALineOrReachATerminalRaw)
{
    // Plain names, spaces and valid UTF-8 pass unchanged. Control characters, quotes, backslashes,
    // broken UTF-8 and the empty path are quoted and escaped; "\xc2\x9b" is well-formed UTF-8 but
    // encodes a terminal control character. Two literals are split because a hex escape would
    // swallow the "b" or "c" that follows as another digit.
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        { "runs/w.txt", "runs/w.txt" },
        { "a b:c.txt", "a b:c.txt" },
        { "wörld-世界.txt", "wörld-世界.txt" },
        { "a\nb", "\"a\\nb\"" },
        { "\x1b[2Jx", "\"\\x1b[2Jx\"" },
        { "tab\there", "\"tab\\there\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"" },
        { "back\\slash", "\"back\\\\slash\"" },
        { "bad\xff"
          "byte",
            "\"bad\\xffbyte\"" },
        { "c1\xc2\x9b"
          "csi",
            "\"c1\\xc2\\x9bcsi\"" },
        { "cut\xe4\xb8", "\"cut\\xe4\\xb8\"" },
        { "", "\"\"" },
    };
    for (const auto& c : cases) EXPECT_EQ(ShownPath(c.path), c.shown) << c.path;
    TempDir dir;
    // The same rule seen from outside: a newline in a missing file's name must not reach the error
    // text.
    const std::string missing = dir.File("no\nsuch");
    auto read = FileReader::Open(missing);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read).find('\n'), std::string::npos) << std::get<std::string>(read);
}

} // namespace
} // namespace quorvale
