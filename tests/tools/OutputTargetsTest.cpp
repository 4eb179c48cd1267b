/*
 * Runs the tool's render command as a separate process against many kinds of output name and
 * checks three things: each target gets exactly the reference bytes, each keeps its type and mode,
 * and nothing else is left in the folder. The fixture makes a private folder and renders once to
 * capture the reference bytes. It then deletes that file, so each test starts with only the
 * 'empty' subfolder. The tests cover regular files, links, folders, missing folders, standard
 * output, a FIFO, character devices and interruption by signals.
 */
#include "ToolProcess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace
{
// The tool as a script runs it: a private folder to write in, and one small render (1.2 s at
// 8 kHz: 76 858 bytes, more than a pipe holds at once) whose bytes every target must receive.
class OutputTargets : public ::testing::Test
{
protected:
    // Only a fresh name in the temporary folder; SetUp turns it into the directory, and TearDown
    // removes it with everything inside.
    juce::File folder = juce::File::createTempFile ("greel-out");
    std::string reference;

    static std::vector<std::string> render (const std::string& out)
    {
        // With tempo 200 one beat lasts 60 / 200 = 0.3 s, so one bar of 4/4 is 1.2 s, and at 8000
        // Hz that is 9600 frames.
        return { "render", "--bars", "1", "--rate", "8000", "--set", "tempo=200", "--out", out };
    }

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        folder.getChildFile ("empty").createDirectory();
        // The folder is passed to runTool and output names are read back from it, so relative
        // names like "reference.wav" land inside the folder.
        const auto made = clitest::runTool (render ("reference.wav"), path());
        ASSERT_TRUE (made.exited (0)) << made.err;
        reference = read ("reference.wav");
        ASSERT_EQ (reference.size(), 76858u) << "a 58-byte header and 9600 frames of two floats";
        ASSERT_TRUE (folder.getChildFile ("reference.wav").deleteFile());
    }

    void TearDown() override { folder.deleteRecursively(); }

    std::string path (const std::string& name = {}) const
    {
        // With no name this gives the folder itself, which the tests use as the place the tool
        // runs in.
        return (name.empty() ? folder : folder.getChildFile (name)).getFullPathName().toStdString();
    }

    std::string read (const std::string& name) const
    {
        juce::MemoryBlock bytes;
        folder.getChildFile (name).loadFileAsData (bytes);
        return std::string ((const char*) bytes.getData(), bytes.getSize());
    }

    // The mode is set after writing, so a read-only mode like 0444 applies to a file that already
    // holds "old".
    void write (const std::string& name, const std::string& text, mode_t mode) const
    {
        folder.getChildFile (name).replaceWithText (text);
        ::chmod (path (name).c_str(), mode);
    }

    struct stat status (const std::string& name, bool follow = false) const
    {
        // Zero-initialised, so if the call fails the caller sees a zero mode that matches no S_IS
        // test.
        struct stat st {};
        (follow ? ::stat : ::lstat) (path (name).c_str(), &st);
        return st;
    }

    // What the folder holds, hidden names too (a temporary file left behind), in order.
    juce::StringArray leftovers() const
    {
        juce::StringArray names;
        // This first scan skips hidden names, and it does not follow links, so a link shows up
        // under its own name.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, juce::File::FollowSymlinks::no))
            names.add (entry.getFile().getFileName());
        // This second scan catches hidden files, such as a temporary file named ".long.wav.…" that
        // was left behind.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFiles))
            names.add (entry.getFile().getFileName());
        // SetUp makes this subfolder, so it is not counted as a leftover.
        names.removeString ("empty");
        // Sorted case-sensitively so that the joined list can be compared with fixed strings such
        // as "link.wav,target.wav".
        names.sort (false);
        return names;
    }
};

bool isRoot() { return ::geteuid() == 0; }

mode_t newFileMode()
{
    // umask can only be read by setting it, so it is set to 0 and then restored at once; with a
    // mask of 022 the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask (0);
    ::umask (mask);
    return 0666 & ~mask;
}

TEST_F (OutputTargets, EveryKindOfNameGetsTheBytesAndKeepsWhatItIs)
{
    struct Case
    {
        const char* what;
        std::string out;
        std::function<void()> before;
        int code;
        const char* says;                  // on standard error
        std::function<void()> after;       // checks what the name is now
        juce::StringArray names;           // what the folder holds afterwards
    };
    // Builds a checker for later: it copies the name and mode and then tests the bytes, the
    // regular-file type and the permission bits.
    const auto bytesAndMode = [this] (const std::string& name, mode_t mode)
    {
        return [=]
        {
            EXPECT_TRUE (read (name) == reference) << name;
            EXPECT_TRUE (S_ISREG (status (name).st_mode));
            EXPECT_EQ (status (name).st_mode & 07777, mode);
        };
    };
    // Root is not stopped by a read-only mode, so the expected outcome of the read-only case
    // depends on this.
    const bool root = isRoot();

    const Case cases[] = {
        { "a new name", "new.wav", [] {}, 0, "", bytesAndMode ("new.wav", newFileMode()), { "new.wav" } },
        { "an existing file, private", "mine.wav", [&] { write ("mine.wav", "old", 0600); }, 0, "",
          bytesAndMode ("mine.wav", 0600), { "mine.wav" } },
        // Root writes a read-only file as the shell's '>' would, and it stays read-only; anyone
        // else is refused, as the shell refuses them.
        { "an existing read-only file", "locked.wav", [&] { write ("locked.wav", "old", 0444); }, root ? 0 : 2,
          root ? "" : "cannot write 'locked.wav': Permission denied",
          root ? std::function<void()> (bytesAndMode ("locked.wav", 0444)) : [&] { EXPECT_EQ (read ("locked.wav"), "old"); }, { "locked.wav" } },
        { "a symbolic link", "link.wav",
          [&] { write ("target.wav", "old", 0640); ::symlink ("target.wav", path ("link.wav").c_str()); }, 0, "",
          [&]
          {
              // The checker is called at once, on the link's target, because the bytes must go
              // there while the link itself stays a link.
              bytesAndMode ("target.wav", 0640)();
              EXPECT_TRUE (S_ISLNK (status ("link.wav").st_mode));
          },
          { "link.wav", "target.wav" } },
        { "a link to a name not made yet", "dangling.wav", [&] { ::symlink ("made.wav", path ("dangling.wav").c_str()); }, 0, "",
          [&]
          {
              bytesAndMode ("made.wav", newFileMode())();
              EXPECT_TRUE (S_ISLNK (status ("dangling.wav").st_mode));
          },
          { "dangling.wav", "made.wav" } },
        { "a folder", "empty", [] {}, 2, "'empty' is a folder", [] {}, {} },
        { "a name in a missing folder", "nowhere/x.wav", [] {}, 2, "there is no folder", [] {}, {} },
        { "a folder nothing can be made in", "/proc/beat.wav", [] {}, 2, "cannot write '/proc/beat.wav'", [] {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        const auto run = clitest::runTool (render (c.out), path());
        EXPECT_TRUE (run.exited (c.code)) << run.status << " " << run.err;
        // An empty expected message is found in any error text, so cases that expect success do
        // not restrict standard error.
        EXPECT_NE (run.err.find (c.says), std::string::npos) << run.err;
        c.after();
        const auto names = leftovers();
        EXPECT_EQ (names.joinIntoString (","), c.names.joinIntoString (","));
        // Each name left behind is removed so that the next case starts from an empty folder;
        // "empty" was left out of the list and so stays.
        for (const auto& name : names)
            ::unlink (path (name.toStdString()).c_str());
    }
}

std::string readAll (const std::string& name)
{
    std::string all;
    // On a FIFO this open blocks until the tool opens the write end, and the read loop ends when
    // the tool closes it.
    const int fd = ::open (name.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[65536];
    for (ssize_t n; fd >= 0 && (n = ::read (fd, chunk, sizeof (chunk))) > 0;)
        all.append (chunk, (size_t) n);
    if (fd >= 0)
        ::close (fd);
    return all;
}

// Devices, FIFOs and standard output take the bytes as they come and stay what they are.
TEST_F (OutputTargets, DevicesPipesAndStandardOutputAreWrittenStraightThrough)
{
    // "-" sends the WAV bytes to standard output, so the summary line has to go to standard error
    // to keep the bytes unmixed.
    const auto piped = clitest::runTool (render ("-"), path());
    EXPECT_TRUE (piped.exited (0)) << piped.err;
    EXPECT_TRUE (piped.out == reference) << piped.out.size() << " bytes";
    EXPECT_NE (piped.err.find ("-: 1 bar of 4/4, 1.200 s at 8000 Hz"), std::string::npos) << "the summary goes where messages go";

    ASSERT_EQ (::mkfifo (path ("fifo").c_str(), 0600), 0);
    std::string heard;
    // The reader must already be running: the render is larger than a pipe holds, so the tool's
    // writes would block with no one reading.
    std::thread reader ([&] { heard = readAll (path ("fifo")); });
    const auto toFifo = clitest::runTool (render ("fifo"), path());
    reader.join();
    EXPECT_TRUE (toFifo.exited (0)) << toFifo.err;
    EXPECT_TRUE (heard == reference) << heard.size() << " bytes";
    EXPECT_TRUE (S_ISFIFO (status ("fifo").st_mode));

    // The skip comes after the standard-output and FIFO checks, so those still run for users other
    // than root.
    if (! isRoot())
        GTEST_SKIP() << "only root makes device nodes";
    // The same nodes as /dev/null and /dev/full, made in the private folder.
    ASSERT_EQ (::mknod (path ("null").c_str(), S_IFCHR | 0666, makedev (1, 3)), 0);
    ASSERT_EQ (::mknod (path ("full").c_str(), S_IFCHR | 0666, makedev (1, 7)), 0);
    const auto toNull = clitest::runTool (render ("null"), path());
    EXPECT_TRUE (toNull.exited (0)) << toNull.err;
    const auto toFull = clitest::runTool (render ("full"), path());
    // Running out of space is a write failure and exits with 1, unlike the 2 used for refused
    // names.
    EXPECT_TRUE (toFull.exited (1)) << toFull.err;
    EXPECT_NE (toFull.err.find ("cannot write 'full': No space left on device"), std::string::npos) << toFull.err;
    for (const auto* device : { "null", "full" })
    {
        EXPECT_TRUE (S_ISCHR (status (device).st_mode)) << device;
        EXPECT_EQ (status (device).st_rdev, makedev (1, std::string (device) == "null" ? 3 : 7)) << device;
    }
    // Only the three nodes remain, in sorted order, which shows that no temporary file was made
    // beside a device or the FIFO.
    EXPECT_EQ (leftovers().joinIntoString (","), "fifo,full,null") << "no temporary file beside them";
}

// A long render stopped by a signal dies of it (the shell sees 128 + its number), leaving no
// temporary file and the target as it was.
TEST_F (OutputTargets, ASignalLeavesNoFileAndTheTargetUntouched)
{
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signal);
        // The target is rewritten on each pass, so every signal is checked against an untouched
        // earlier take.
        write ("long.wav", "the take before", 0644);
        int out = -1, err = -1;
        // An hour at 192 kHz takes long enough that the render is still running when the signal
        // comes; startTool returns the pid and the output descriptors, and finishTool later
        // collects them.
        const auto pid = clitest::startTool ({ "render", "--seconds", "3600", "--rate", "192000", "--out", "long.wav" }, path(), out, err);
        ASSERT_GT (pid, 0);
        // Wait until the render is under way: its temporary file has bytes in it.
        bool writing = false;
        // Polls every 10 ms for at most 3000 tries, about 30 s.
        for (int wait = 0; wait < 3000 && ! writing; ++wait)
        {
            for (const auto& name : leftovers())
                writing = writing || (name.startsWith (".long.wav.") && folder.getChildFile (name).getSize() > 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        EXPECT_TRUE (writing) << "the render never started writing";
        ::kill (pid, signal);
        const auto run = clitest::finishTool (pid, out, err);
        // The process must die of the signal itself, not exit with a code, for the shell to see
        // 128 plus the signal number.
        EXPECT_TRUE (WIFSIGNALED (run.status) && WTERMSIG (run.status) == signal) << run.status << " " << run.err;
        EXPECT_EQ (leftovers().joinIntoString (","), "long.wav");
        EXPECT_EQ (read ("long.wav"), "the take before");
    }
}
} // namespace
