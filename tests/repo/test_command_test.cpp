// The test command (scripts/test.sh) runs every step or fails: a step's script that is missing or
// fails ends the run with an error, and the PostgreSQL tests are told that they must run. The real
// script runs here in a scratch tree whose step scripts and build tools are stubs that log their call.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so a log that no stub has written to can
// still be searched.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A copy of scripts/test.sh beside stub steps that append their name (and, for ctest, whether
/// the PostgreSQL tests are required) to calls.log.
class TestCommandTree : public ::testing::Test {
protected:
    // Everything the script calls must exist before Run: each stub succeeds and logs its call, so
    // a test spoils one step and leaves the others working.
    void SetUp() override {
        // The folder carries the running test's name, so the tests of this fixture do not share a
        // tree; clearing it first drops what an interrupted run left behind.
        root_ = fs::temp_directory_path() /
                ("echo_test_command_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "scripts");
        fs::create_directories(root_ / "bin");
        fs::copy_file(fs::path(ECHO_SOURCE_DIR) / "scripts/test.sh", root_ / "scripts/test.sh");
        for (const char* step :
             {"setup.sh", "check-format.sh", "fuzz-validator.sh", "package.sh", "package-test.sh", "web.sh"})
            Stub("scripts/" + std::string(step), "echo " + std::string(step) + " >> \"$LOG\"");
        // Besides logging its first argument, this stub prints an address on standard output, the
        // same one the ctest stub should later log as its url.
        Stub("scripts/pg-test-cluster.sh", "echo \"pg $1\" >> \"$LOG\"; echo postgresql://stub/db");
        Stub("bin/cmake", "echo \"cmake $*\" >> \"$LOG\"");
        // The cmake stub builds nothing, so the monkey program has to be put in the build tree by
        // hand.
        fs::create_directories(root_ / "build/asan/tools/monkey");
        Stub("build/asan/tools/monkey/monkey", "echo \"monkey $*\" >> \"$LOG\"");
        Stub("bin/ctest", "echo \"ctest $* required=$ECHO_TEST_PG_REQUIRED url=$ECHO_TEST_PG_URL\" >> \"$LOG\"");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writing truncates the file, so stubbing a path again replaces the earlier script. The folder
    // must already exist. The temporary stream closes at the end of its statement, so the script
    // is complete before it is made executable.
    void Stub(const std::string& path, const std::string& body) {
        const fs::path file = root_ / path;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    }

    /// Runs the copied test command; its exit code.
    int Run() {
        // The scratch bin folder comes first in PATH, so cmake and ctest resolve to the stubs
        // while bash and the usual tools are still found behind it. LOG reaches the stubs through
        // the environment.
        const std::string command = "cd '" + root_.string() + "' && LOG='" + Log().string() + "' PATH='" +
                                    (root_ / "bin").string() + ":" + std::getenv("PATH") +
                                    "' bash scripts/test.sh > out.txt 2>&1";
        const int status = std::system(command.c_str());
        // system() gives a wait status, not an exit code: a script ending with exit 1 yields 1
        // here, and a shell that did not exit normally yields -1, which never passes for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path Log() const { return root_ / "calls.log"; }
    std::string Output() const { return ReadAll(root_ / "out.txt"); }

    fs::path root_;
};

TEST_F(TestCommandTree, RunsEveryStepWithPostgresRequired) {
    ASSERT_EQ(Run(), 0) << Output();
    const std::string calls = ReadAll(Log());
    // Each entry is looked up anywhere in the log, so this proves that a step ran, not in which
    // order or how often.
    for (const char* step :
         {"setup.sh", "pg start", "check-format.sh", "cmake --preset dev", "cmake --preset asan", "ctest --preset dev",
          "ctest --preset asan", "package.sh", "package-test.sh", "web.sh", "fuzz-validator.sh", "pg stop"})
        EXPECT_NE(calls.find(step), std::string::npos) << step << "\n" << calls;
    EXPECT_NE(calls.find("required=1 url=postgresql://stub/db"), std::string::npos) << calls;
    EXPECT_NE(Output().find("== all tests passed"), std::string::npos);
}

TEST_F(TestCommandTree, FailsWhenAStepIsMissingOrFails) {
    struct Case {
        const char* what;
        const char* script;  // removed, or replaced by a failing stub
        bool remove;
    };
    const Case cases[] = {
        {"no set-up script", "scripts/setup.sh", true},
        {"no PostgreSQL cluster script", "scripts/pg-test-cluster.sh", true},
        {"no format check", "scripts/check-format.sh", true},
        {"no fuzz script", "scripts/fuzz-validator.sh", true},
        {"the cluster does not start", "scripts/pg-test-cluster.sh", false},
        {"the fuzz run fails", "scripts/fuzz-validator.sh", false},
        {"no monkey program", "build/asan/tools/monkey/monkey", true},
        {"the monkey finds a fault", "build/asan/tools/monkey/monkey", false},
        {"no package script", "scripts/package.sh", true},
        {"the package does not build or lint", "scripts/package.sh", false},
        {"the packaged programs do not run", "scripts/package-test.sh", false},
        {"no web build script", "scripts/web.sh", true},
        {"the web build or its browser test fails", "scripts/web.sh", false},
        {"a test fails", "bin/ctest", false},
    };
    // GoogleTest sets the fixture up once per test, not per case, so the tree is rebuilt by hand;
    // otherwise a script removed for one case would still be missing in the next.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.remove) {
            fs::remove(root_ / c.script);
        } else {
            // Only a call with "stop" succeeds: for the cluster script, start gives 1 and stop
            // gives 0, so the failure comes from starting and not from the shutdown.
            Stub(c.script, "case \"$1\" in stop) exit 0;; esac; exit 1");
        }
        EXPECT_NE(Run(), 0) << c.what << "\n" << Output();
        EXPECT_EQ(Output().find("== all tests passed"), std::string::npos) << c.what;
    }
}

TEST_F(TestCommandTree, FailsWhenTheClusterGivesNoAddress) {
    // The stub reports success but prints nothing, so the exit code alone cannot reveal that the
    // address is absent.
    Stub("scripts/pg-test-cluster.sh", "exit 0");
    EXPECT_NE(Run(), 0) << Output();
    EXPECT_EQ(ReadAll(Log()).find("ctest"), std::string::npos) << "tests ran without PostgreSQL";
}

}  // namespace
