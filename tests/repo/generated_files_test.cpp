// The committed generated files are what their generators write now, each written once and naming
// its generator in its first field or comment. Every generator runs on a scratch copy of its
// folder (its output lands in the scratch tree), then each file it wrote is compared byte for byte
// with the committed one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a generator with Python's open() counting the files opened for writing; exits 3 naming a
// file written more than once.
const char* const kCountingRunner = R"(
import builtins, collections, runpy, sys
counts = collections.Counter()
real_open = builtins.open
def counting_open(path, mode="r", *args, **kwargs):
    if "w" in mode:
        counts[str(path)] += 1
    return real_open(path, mode, *args, **kwargs)
builtins.open = counting_open
script = sys.argv[1]
sys.argv = sys.argv[1:]
runpy.run_path(script, run_name="__main__")
twice = sorted(p for p, n in counts.items() if n > 1)
if twice:
    print("written more than once:", *twice)
    sys.exit(3)
)";

class GeneratedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("echo_generated_files_test_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "tools");
        for (const char* tool : {"levelgen", "menu_scene", "consent_scenes"})
            fs::copy(fs::path(ECHO_SOURCE_DIR) / "tools" / tool, root_ / "tools" / tool, fs::copy_options::recursive);
        for (const char* folder : {"assets/levels", "assets/scenes", "assets/templates", "tests/runs"})
            fs::create_directories(root_ / folder);
        std::ofstream(root_ / "runner.py") << kCountingRunner;
    }
    void TearDown() override { fs::remove_all(root_); }

    /// Runs script (relative to the scratch root) with args; its exit code, output in out.
    int Generate(const std::string& script, const std::string& args, std::string& out) {
        const std::string command =
            "cd '" + root_.string() + "' && python3 runner.py " + script + " " + args + " > generate.log 2>&1";
        const int status = std::system(command.c_str());
        out = ReadAll(root_ / "generate.log");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};

TEST_F(GeneratedFiles, RegeneratingLeavesTheTreeUnchanged) {
    struct Generator {
        const char* script;
        std::string args;
    };
    const Generator generators[] = {
        {"tools/levelgen/levelgen.py", ""},
        {"tools/menu_scene/menu_scene.py", (root_ / "assets").string()},
        {"tools/consent_scenes/consent_scenes.py", root_.string()},
    };
    for (const Generator& g : generators) {
        std::string out;
        ASSERT_EQ(Generate(g.script, g.args, out), 0) << g.script << "\n" << out;
    }
    int compared = 0;
    for (const char* folder : {"assets", "tests"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root_ / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = fs::relative(entry.path(), root_).generic_string();
            const std::string written = ReadAll(entry.path());
            ++compared;
            const fs::path committed = fs::path(ECHO_SOURCE_DIR) / relative;
            ASSERT_TRUE(fs::exists(committed)) << relative << " is generated but not committed";
            EXPECT_TRUE(written == ReadAll(committed))
                << relative << " differs from what its generator writes: edit the generator, then run it";
            const std::string first = written.substr(0, written.find('\n'));
            EXPECT_NE(first.find("enerated"), std::string::npos)
                << relative << ": its first line does not say it is generated: " << first.substr(0, 120);
        }
    }
    // Ten levels with their scenes and runs, the menu, the first screen and the ad test screen.
    EXPECT_GT(compared, 30);
}

TEST_F(GeneratedFiles, AFileWrittenTwiceIsReported) {
    std::ofstream(root_ / "twice.py") << "for _ in range(2):\n    open('out.txt', 'w').write('x')\n";
    std::string out;
    EXPECT_EQ(Generate("twice.py", "", out), 3) << out;
    EXPECT_NE(out.find("written more than once: out.txt"), std::string::npos) << out;
}

}  // namespace
