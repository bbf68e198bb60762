// A script's touches land in the layout of the run's own screen: a finger held where a phone's
// screen shows the forward button runs the player ahead, headless and in a real window alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "game/main/game_session.h"
#include "game/main/headless_runner.h"
#include "game/main/windowed_runner.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/settings.h"
#include "platform/ui/ui_layout.h"
#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

struct Size {
    int width, height;
};

/// The centre of the forward button where a screen of size lays the course's HUD out.
glm::vec2 ForwardButtonCentre(Size size) {
    struct Layout : test::GameResourcesWorld {
        glm::vec2 Centre(Size s) {
            EXPECT_TRUE(world->LoadScene("DevCourse"));
            for (int k = 0; k < 3; ++k) world->Frame();
            UiLayout layout;
            LayoutUi(*world, s.width, s.height, layout);
            const UiNode* node = layout.Find(world->FindScene("Game")->FindByPath("Controls/Forward"));
            EXPECT_NE(node, nullptr);
            return node ? glm::vec2(node->rect.x + node->rect.w / 2, node->rect.y + node->rect.h / 2) : glm::vec2(0);
        }
    } layout;
    return layout.Centre(size);
}

/// The z of the logged final position, or -1000 when none was logged.
float FinalZ(const LogCapture& log) {
    for (const LogLine& line : log.Lines()) {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.text.c_str(), "echorun: player final position (%f, %f, %f)", &x, &y, &z) == 3) return z;
    }
    return -1000.0f;
}

class ScriptedTouchSize : public ::testing::Test {
protected:
    ~ScriptedTouchSize() override {
        SettingsStore::Current().Clear();
        AppFolders::Current().SetPersistentDataPath("");
    }
    RunnerOptions Options(Size size) {
        RunnerOptions options;
        options.scene = "DevCourse";
        options.dataDir = dir.File("data");
        options.inputFile = script;
        options.seconds = 2.6;
        options.width = size.width;
        options.height = size.height;
        return options;
    }
    /// Holds a finger at centre from 0.3 s to 2.5 s.
    void WriteScript(glm::vec2 centre) {
        char text[160];
        std::snprintf(text, sizeof text, "0.30 touch begin 1 %.0f %.0f\n2.50 touch end 1 %.0f %.0f\n",
                      static_cast<double>(centre.x), static_cast<double>(centre.y), static_cast<double>(centre.x),
                      static_cast<double>(centre.y));
        std::ofstream(script) << text;
    }

    test::TempDir dir;
    std::string script = dir.File("hold_forward.input");
};

constexpr Size kPhone{390, 844};

TEST_F(ScriptedTouchSize, AHeadlessRunLaysTheHudOutForItsSize) {
    const glm::vec2 centre = ForwardButtonCentre(kPhone);
    // The point is off the button on the default 1280x720 screen, so only the phone's layout runs.
    const glm::vec2 wide = ForwardButtonCentre({1280, 720});
    ASSERT_GT(glm::distance(centre, wide), 60.0f);
    WriteScript(centre);
    LogCapture log;
    {
        RunnerOptions options = Options(kPhone);
        options.headless = true;
        auto session = GameSession::Start(options, SessionMode{});
        ASSERT_TRUE(session);
        World& world = (*session)->GetWorld();
        while (world.GameTime() < *options.seconds - 1e-9) (*session)->Frame();
        EXPECT_EQ((*session)->Finish(), 0);
    }
    EXPECT_GT(FinalZ(log), 3.0f) << "the finger on the phone's forward button ran the player ahead";
}

TEST_F(ScriptedTouchSize, AWindowedRunLaysTheHudOutForTheWindowsSize) {
    WriteScript(ForwardButtonCentre(kPhone));
    LogCapture log;
    const int exitCode = RunWindowed(Options(kPhone));
    if (exitCode == kExitNoDisplay) GTEST_SKIP() << "no window here";
    ASSERT_EQ(exitCode, 0);
    EXPECT_GT(FinalZ(log), 3.0f) << "the finger on the phone's forward button ran the player ahead";
}

}  // namespace
}  // namespace echo::game
