// echorun --screenshot as a program: the PNG it writes, and the exit codes when it cannot draw or
// cannot write.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/game_test_support.h"

namespace echo::game {
namespace {

// Starts the built echorun through the shell under a chosen SDL video driver and judges it by its
// exit code, its stderr and the PNG left on disk. Each test builds its arguments with Shot and
// hands them to Run, and the data folder and captured stderr live in the fixture's temporary
// folder. A machine where the offscreen driver gets no GL skips the drawing checks instead of
// failing them.
class EchorunScreenshot : public ::testing::Test {
protected:
    // Runs echorun with the video driver given (each argument one word); exit code and stderr.
    std::pair<int, std::string> Run(const std::string& driver, const std::vector<std::string>& args) {
        // The assignments before the program name reach only this child process. Single quotes
        // keep an argument one word, provided it holds no single quote itself.
        std::string command =
            "SDL_VIDEODRIVER=" + driver + " ALSOFT_DRIVERS=null '" ECHO_BINARY_DIR "/game/main/echorun'";
        for (const std::string& arg : args) command += " '" + arg + "'";
        command += " >/dev/null 2>'" + dir.File("err.txt") + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(dir.File("err.txt"));
        std::stringstream err;
        err << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
    }
    std::vector<std::string> Shot(const std::string& file, const char* size) {
        return {"--scene",      "TimerFixture",
                "--scene-dir",  ECHO_FIXTURES_DIR "/scenes",
                "--data-dir",   dir.File("data"),
                "--screenshot", file,
                "--at",         "0.5",
                "--size",       size};
    }
    test::TempDir dir;
};

TEST_F(EchorunScreenshot, WritesAPngOfTheAskedSize) {
    auto [code, err] = Run("offscreen", Shot(dir.File("shot.png"), "390x844"));
    if (code == 3 && err.find("cannot draw") != std::string::npos) GTEST_SKIP() << "no GL here: " << err;
    ASSERT_EQ(code, 0) << err;
    EXPECT_NE(err.find("echorun: screenshot"), std::string::npos) << err;
    std::ifstream in(dir.File("shot.png"), std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the reads up to byte 23
    // below stay in bounds.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[1], 'P');
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               png[at + 3];
    };
    // The width follows the signature, chunk length and chunk type (8 + 4 + 4 = 16). 390 is stored
    // as 0, 0, 1, 134, and 256 + 134 = 390.
    EXPECT_EQ(be32(16), 390u);
    EXPECT_EQ(be32(20), 844u);
}

TEST_F(EchorunScreenshot, NoDisplayOrAnUnwritableFileEndsWithExitCodeThree) {
    auto [noVideo, noVideoErr] = Run("no-such-driver", Shot(dir.File("a.png"), "64x64"));
    EXPECT_EQ(noVideo, 3) << noVideoErr;
    EXPECT_NE(noVideoErr.find("echorun: cannot draw"), std::string::npos) << noVideoErr;

    auto [unwritable, unwritableErr] = Run("offscreen", Shot("/nonexistent-folder/a.png", "64x64"));
    // Exit code 3 covers both failures, so only the message tells a missing GL from a failed
    // write.
    if (unwritableErr.find("cannot draw") != std::string::npos) GTEST_SKIP() << "no GL here";
    EXPECT_EQ(unwritable, 3) << unwritableErr;
    EXPECT_NE(unwritableErr.find("echorun: screenshot not written: /nonexistent-folder/a.png"), std::string::npos)
        << unwritableErr;
}

}  // namespace
}  // namespace echo::game
