// Runs the built echorun program as players, bots and checks do.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/game_test_support.h"

namespace echo::game {
namespace {

// Starts the built echorun binary through the shell and judges it from outside, by its exit code
// and the text it prints. A test puts together an argument list, often from Headless plus extra
// options, and hands it to Run, which sends both output streams to files in the test's temporary
// folder and reads them back. Scripts and scenes that a test makes up go into that same folder
// through Write. Most expectations search the error stream, where the runner logs loading, frame
// counts and refusals.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class Echorun : public ::testing::Test {
protected:
    /// Runs echorun with args (each passed as one word) and returns its exit code and output.
    RunResult Run(const std::vector<std::string>& args) {
        // The folder macro has to be a string literal, because it is joined to its neighbours at
        // compile time. The single quotes keep spaces and dollar signs away from the shell, so no
        // argument may hold a single quote itself.
        std::string command = "'" ECHO_BINARY_DIR "/game/main/echorun'";
        for (const std::string& arg : args) command += " '" + arg + "'";
        // Each call writes the same two files again, so a test that runs the program twice
        // compares the strings kept in RunResult, not the files.
        command += " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
        int status = std::system(command.c_str());
        RunResult result;
        // WEXITSTATUS gives 0 to 255, so -1 can't be mistaken for a real exit code; it stands for
        // a shell that could not be started or ended by a signal.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = Read(dir.File("out.txt"));
        result.err = Read(dir.File("err.txt"));
        return result;
    }
    /// The arguments of a headless run of scene from the fixture scenes with its own data folder.
    std::vector<std::string> Headless(const std::string& scene) {
        return {"--headless", "--scene",       scene, "--scene-dir", ECHO_FIXTURES_DIR "/scenes",
                "--data-dir", dir.File("data")};
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. It creates no folders: a name such as scenes/Broken.json needs
    // its folder made first.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir.File(name)) << text;
        return dir.File(name);
    }
    // A file that can't be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    test::TempDir dir;
};

TEST_F(Echorun, ScriptedKeyPressStartsTheLevelTimer) {
    auto args = Headless("TimerFixture");
    args.insert(args.end(), {"--input", ECHO_SOURCE_DIR "/tests/runs/first_input.input"});
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    size_t loaded = run.err.find("echorun: scene \"TimerFixture\" loaded");
    size_t first = run.err.find("TimeManager First Input");
    size_t passed = run.err.find("Hedef süre geçti!");
    ASSERT_NE(first, std::string::npos) << run.err;
    // A missing load line fails here as well, since npos is larger than any position.
    EXPECT_LT(loaded, first);
    EXPECT_LT(first, passed);  // the fixture's one-second target passes after the start
    EXPECT_EQ(Count(run.err, "TimeManager First Input"), 1);
    EXPECT_NE(run.err.find("echorun: ran 625 frames"), std::string::npos) << run.err;  // 10 s of 0.016 s

    // Same options, same input: the same run.
    RunResult again = Run(args);
    // The whole log is compared, so anything that differs between two runs, such as a wall-clock
    // time, would break this.
    EXPECT_EQ(again.err, run.err);
}

TEST_F(Echorun, ScriptPressesButtonsByPath) {
    std::string script = Write("retry.input",
                               "0.10 key down W\n"
                               "0.20 key up W\n"
                               "0.50 press Canvas/ResetButton\n"
                               "0.60 key down D\n"
                               "0.70 press Canvas/NoSuchButton\n");
    auto args = Headless("TimerFixture");
    args.insert(args.end(), {"--input", script, "--seconds", "1"});
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // W at 0.10 gives the first message; after the reset at 0.50, D at 0.60 counts as a first
    // input again.
    EXPECT_EQ(Count(run.err, "TimeManager First Input"), 2) << run.err;
    // An unknown button path is named in the log but does not fail the run, which still ends with
    // 0.
    EXPECT_NE(run.err.find("Canvas/NoSuchButton"), std::string::npos);
    // 1 s / 0.016 s is 62.5, so the run takes 63 frames to cover the full second.
    EXPECT_NE(run.err.find("echorun: ran 63 frames"), std::string::npos) << run.err;
}

TEST_F(Echorun, RunsAFixedNumberOfFramesAndSavesPreferences) {
    auto args = Headless("TimerFixture");
    args.insert(args.end(), {"--frames", "3", "--frame-dt", "0.02"});
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("echorun: ran 3 frames"), std::string::npos) << run.err;
    // No script is given, so nothing is pressed and the timer must not start.
    EXPECT_FALSE(run.err.find("TimeManager First Input") != std::string::npos);
    std::ifstream prefs(dir.File("data/preferences.json"));
    EXPECT_TRUE(prefs.good());
}

TEST_F(Echorun, BadSceneBadInputAndBadOptionsEndWithExitCodeTwo) {
    // The first line is valid; the second has a word where the time belongs.
    std::string badScript = Write("bad.input", "0.5 key down W\nsoon key up W\n");
    std::string badSceneDir = dir.File("scenes");
    std::string mkdir = "mkdir -p '" + badSceneDir + "'";
    ASSERT_EQ(std::system(mkdir.c_str()), 0);
    // The JSON itself is well formed, so the refusal has to come from what it holds, not from its
    // syntax.
    Write("scenes/Broken.json",
          R"({"objects": [{"name": "Timer", "components": [{"type": "TimeManager", "fields": {"stopTimer": 3}}]}]})");

    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {Headless("NoSuchScene"), "echorun: bad scene \"NoSuchScene\""},
        {{"--headless", "--scene", "Broken", "--scene-dir", badSceneDir, "--data-dir", dir.File("data")},
         "echorun: bad scene \"Broken\""},
        {[&] {
             auto a = Headless("TimerFixture");
             a.insert(a.end(), {"--input", badScript});
             return a;
         }(),
         "echorun: bad input file:"},
        {[&] {
             auto a = Headless("TimerFixture");
             a.insert(a.end(), {"--input", dir.File("none.input")});
             return a;
         }(),
         "echorun: bad input file:"},
        {{"--headless", "--scene", "TimerFixture", "--frames", "many"}, "echorun: --frames"},
        {{"--headless", "--bogus"}, "echorun: unknown option --bogus"},
        {{"--scene", "TimerFixture", "--at", "1"}, "echorun: --at goes with --screenshot"},
        {{"--headless", "--scene", "TimerFixture", "--screenshot", "x.png", "--at", "1"}, "leave out --headless"},
    };
    // The checks inside are EXPECTs, so one failing case does not hide the ones after it.
    for (const Case& c : cases) {
        RunResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(Echorun, WithoutASceneTheGameOpensItsFirstScreenAndSaysWhereItEnded) {
    RunResult run = Run({"--headless", "--frames", "30", "--data-dir", dir.File("data")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("echorun: scene \"PreInit\" loaded"), std::string::npos) << run.err;
    // The newline in the pattern pins the end of the list: a second loaded scene after PreInit
    // would no longer match.
    EXPECT_NE(run.err.find("echorun: active scene PreInit; loaded PreInit\n"), std::string::npos) << run.err;

    // The level list option reaches the scenes: the test list's first level opens from "Game".
    RunResult game = Run({"--headless", "--frames", "10", "--scene", "Game", "--scene-dir", ECHO_FIXTURES_DIR "/levels",
                          "--level-list", ECHO_FIXTURES_DIR "/levels/level_list.json", "--data-dir", dir.File("data")});
    EXPECT_EQ(game.exitCode, 0) << game.err;
    EXPECT_NE(game.err.find("echorun: active scene Level1; loaded Level1, Game\n"), std::string::npos) << game.err;
}

TEST_F(Echorun, AWindowedRunTracesThePlayerAndLogsWhereItTrulyEnded) {
    // A real window on the offscreen driver, in real time: the scripted W runs the player ahead.
    RunResult run = Run({"--scene", "DevCourse", "--input", ECHO_SOURCE_DIR "/tests/runs/devcourse_finish.input",
                         "--seconds", "2.5", "--trace-player", "0.5", "--data-dir", dir.File("data")});
    // Exit code 3 is taken as having no window to open and skips the test; any other nonzero code
    // fails it below.
    if (run.exitCode == 3) GTEST_SKIP() << "no window here: " << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 2.5 s traced every 0.5 s gives at least five lines, with room for one more at the very
    // start.
    EXPECT_GE(Count(run.err, "echorun: t="), 5) << run.err;
    EXPECT_EQ(Count(run.err, "echorun: player final position ("), 1) << run.err;
    EXPECT_EQ(Count(run.err, "no player in the scene at the end"), 0) << run.err;
    const size_t at = run.err.find("echorun: player final position (");
    // Must stop the test here, because adding npos to the text pointer below would read outside
    // the string.
    ASSERT_NE(at, std::string::npos);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(run.err.c_str() + at, "echorun: player final position (%f, %f, %f)", &x, &y, &z), 3);
    EXPECT_GT(z, 3.0f) << "the player ran ahead, not (0, 0, 0)";
}

TEST_F(Echorun, HelpDocumentsTheRunner) {
    RunResult run = Run({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Help is expected on standard output, unlike the log lines the other tests look for.
    for (const char* word :
         {"echorun --headless --scene NAME", "--screenshot", "--at", "--size", "--frames", "--seconds", "--frame-dt",
          "--input", "--data-dir", "--scene-dir", "--trace-player", "SCRIPT_FORMAT.md", "Exit codes", "hexadecimal"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace echo::game
