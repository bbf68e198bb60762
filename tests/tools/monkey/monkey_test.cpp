// The monkey in short: a few legs of random input from the first screen, the menu and a level end
// with no engine error, see the scenes their flow leads to, and repeat exactly with the same seed.

#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_test_support.h"
#include "tools/monkey/monkey_run.h"

namespace echo::game {
namespace {

MonkeyReport ShortRun(std::uint32_t seed, const std::string& dataDir) {
    MonkeyOptions options;
    options.seed = seed;
    options.gameSeconds = 36;
    options.legSeconds = 12;
    options.dataDir = dataDir;
    options.scenes = {"PreInit", "Menu", "Level1"};
    return RunMonkey(options);
}

TEST(Monkey, ShortRunEndsCleanAndRepeatsWithItsSeed) {
    test::TempDir first, second;
    const MonkeyReport a = ShortRun(7, first.Path());
    EXPECT_EQ(a.legs, 3);
    EXPECT_EQ(a.frames, 3 * 750);
    for (const std::string& error : a.errors) ADD_FAILURE() << error;
    EXPECT_TRUE(a.scenesSeen.count("PreInit"));
    EXPECT_TRUE(a.scenesSeen.count("Level1"));

    const MonkeyReport b = ShortRun(7, second.Path());
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.scenesSeen, a.scenesSeen);
}

TEST(Monkey, EveryLegFromTheFirstScreenIsAFirstLaunch) {
    // Legs share their data folder, so a consent given in one leg would skip the first screen in
    // every later one; a leg from the first screen starts from nothing and so plays it again.
    test::TempDir data;
    MonkeyOptions options;
    options.seed = 11;
    options.gameSeconds = 12;
    options.legSeconds = 4;
    options.dataDir = data.Path();
    options.scenes = {"PreInit", "Menu", "PreInit"};
    const MonkeyReport report = RunMonkey(options);
    EXPECT_EQ(report.legs, 3);
    for (const std::string& error : report.errors) ADD_FAILURE() << error;
    ASSERT_TRUE(report.scenesSeen.count("PreInit"));
    EXPECT_EQ(report.scenesSeen.at("PreInit"), 2);
}

}  // namespace
}  // namespace echo::game
