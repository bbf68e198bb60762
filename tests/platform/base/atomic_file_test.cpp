/*
 * Checks that a file written through a temporary and then renamed ends up whole, with the right
 * mode and with no temporary beside it. Each test works in its own TempFolder, calls
 * WriteFileAtomically, then reads back the text, the permission bits or the folder listing. The
 * listing is the common proof of cleanup, since a leftover temporary would show up as a second
 * entry.
 */
#include "platform/base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600. A failed
    // stat leaves info zeroed and gives 0, which none of the tests expect.
    return info.st_mode & 0777;
}

/// Sets the process umask for one scope.
class Umask {
public:
    // umask returns the mask it replaces, which the destructor puts back. The mask belongs to the
    // whole process, not to one thread.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporary) {
    TempFolder dir;
    const std::string path = dir.File("prefs.json");
    ASSERT_TRUE(WriteFileAtomically(path, "first").ok());
    EXPECT_EQ(ReadText(path), "first");
    // The explicit length 7 keeps the embedded null; a plain literal would end after "se".
    ASSERT_TRUE(WriteFileAtomically(path, std::string("se\0cond", 7)).ok());
    EXPECT_EQ(ReadText(path), std::string("se\0cond", 7));
    ASSERT_TRUE(WriteFileAtomically(path, "").ok());
    EXPECT_EQ(ReadText(path), "");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"prefs.json"});
}

TEST(AtomicFile, ModeFollowsTheUmaskUnlessExact) {
    TempFolder dir;
    // With exactMode off the mask still applies: 0644 & ~077 = 0600.
    Umask mask(077);
    ASSERT_TRUE(WriteFileAtomically(dir.File("plain"), "x").ok());
    EXPECT_EQ(ModeOf(dir.File("plain")), 0600u);

    AtomicWriteOptions cert;
    cert.exactMode = true;
    ASSERT_TRUE(WriteFileAtomically(dir.File("cert.pem"), "x", cert).ok());
    EXPECT_EQ(ModeOf(dir.File("cert.pem")), 0644u);

    AtomicWriteOptions key;
    key.mode = 0600;
    key.exactMode = true;
    // The old file is widened to 0666 first, so a final 0600 can only come from the options, not
    // from the file being replaced.
    WriteText(dir.File("key.pem"), "old");
    ::chmod(dir.File("key.pem").c_str(), 0666);
    ASSERT_TRUE(WriteFileAtomically(dir.File("key.pem"), "secret", key).ok());
    EXPECT_EQ(ModeOf(dir.File("key.pem")), 0600u);
}

TEST(AtomicFile, WritersRacingOnOneFileLeaveOneWholeVersion) {
    TempFolder dir;
    const std::string path = dir.File("Level1.json");
    AtomicWriteOptions options;
    // Without this the temporary is the target path plus ".tmp", as the failure test shows, and
    // racing writers would share it.
    options.uniqueTemporary = true;
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c', 'd'})
        writers.emplace_back([&, c] {
            for (int k = 0; k < 20; ++k) EXPECT_TRUE(WriteFileAtomically(path, std::string(4096, c), options).ok());
        });
    for (std::thread& t : writers) t.join();
    const std::string text = ReadText(path);
    // The size is asserted first so that text[0] exists. Any of the four letters may win, but they
    // must not mix.
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text, std::string(4096, text[0]));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Level1.json"});
}

TEST(AtomicFile, FailuresNameTheStepAndLeaveTheTargetAlone) {
    TempFolder dir;
    std::filesystem::create_directory(dir.File("taken"));
    WriteText(dir.File("taken/inside"), "kept");
    struct Case {
        std::string path;
        std::string message;  // the start of the error
    };
    const Case cases[] = {
        {dir.File("missing/prefs.json"), "open " + dir.File("missing/prefs.json.tmp") + ": No such file"},
        // A folder stands where the file should go: the rename cannot replace it.
        {dir.File("taken"), "rename " + dir.File("taken.tmp") + ": Is a directory"},
    };
    for (const Case& c : cases) {
        Result<void> written = WriteFileAtomically(c.path, "new");
        ASSERT_FALSE(written.ok()) << c.path;
        // rfind with position 0 is a starts-with test, so the rest of the system's wording stays
        // free.
        EXPECT_EQ(written.error().message.rfind(c.message, 0), 0u) << written.error().message;
    }
    EXPECT_EQ(ReadText(dir.File("taken/inside")), "kept");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace echo
