// Screenshots of scripted runs through the real renderer (offscreen driver in CI): the HUD's state
// read from the scene objects at chosen moments, and a few pixels sampled where the sky, the
// ground, the timer and the panels should be. Not pixel-exact: colours are checked by their kind.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "game/ghost/ghost_player.h"
#include "game/level/gui_manager.h"
#include "game/main/headless_runner.h"
#include "game/main/screenshot_runner.h"
#include "game/record/ghost_data.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/render/camera.h"
#include "platform/render/particle_burst.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_layout.h"

namespace echo::game {
namespace {

// Channels are plain ints from 0 to 255, so sums up to 765 and limits such as sky.r + 40 can be
// compared as they are.
struct Rgb {
    int r, g, b;
};

// Clamps the point into the picture first, so a rectangle that reaches past an edge reads a border
// pixel and not foreign memory: x = 1300 in a 1280 wide picture reads column 1279. A wrong
// position therefore does not fail here, and tests that care about it check the rectangle itself.
// Alpha is dropped.
Rgb PixelAt(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
    return {p[0], p[1], p[2]};
}

// Holds one run and one data folder per test. Tests that try two sizes drop the first run with
// run.reset() before they open the next, and both runs then use the same dataDir.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests of this fixture never share saved
        // data. Removing the folder first clears what an aborted earlier run may have left. It is
        // not created here, so a test that seeds files must create it itself.
        dataDir = std::filesystem::temp_directory_path() /
                  ("echo_screen_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dataDir);
    }
    void TearDown() override {
        // The run ends before its folder is deleted. As a member of the fixture it would otherwise
        // live on past TearDown, and anything it wrote on the way out would come after the
        // clean-up.
        run.reset();
        std::filesystem::remove_all(dataDir);
    }

    // Opens a screenshot run; skips the test when this machine can make no GL context.
    bool Open(const std::string& scene, const std::string& input, int width = 1280, int height = 720) {
        RunnerOptions options;
        options.scene = scene;
        options.sceneDirs = {ECHO_SOURCE_DIR "/tests/screen/scenes"};
        options.dataDir = dataDir.string();
        // An empty input name means no script: inputFile keeps its default and nothing steers the
        // player.
        if (!input.empty()) options.inputFile = std::string(ECHO_SOURCE_DIR "/tests/runs/") + input;
        options.screenshot = (dataDir / "shot.png").string();
        // The tests move time themselves with AdvanceTo and take pictures with Capture, so the
        // options' own moment stays at zero.
        options.at = 0.0;
        options.width = width;
        options.height = height;
        int exitCode = kExitOk;
        auto opened = ScreenshotRun::Open(options, &exitCode);
        if (!opened) {
            // A missing display is the one failure that becomes a skip. Any other exit code is
            // reported as a test failure, so a broken scene or script cannot hide behind a skip.
            if (exitCode == kExitNoDisplay) {
                skipped = true;
                return false;
            }
            ADD_FAILURE() << "the run did not start: " << opened.error().message;
            return false;
        }
        run = std::move(*opened);
        return true;
    }

    // Asks the loaded scenes in turn and returns the first hit, so a path found in two scenes
    // gives the object of the earlier one. This is how a test reaches both the level and the HUD
    // scene added to it. The result is null when no scene has the path.
    Object* Find(const char* path) {
        for (Scene* scene : run->GetWorld().LoadedScenes())
            if (Object* found = scene->FindByPath(path)) return found;
        return nullptr;
    }
    // A missing object counts as not active, so a false answer does not prove that the path
    // exists. Where that matters, tests assert Find first.
    bool Active(const char* path) {
        Object* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
    // Runs on in half seconds until path is active or limit seconds have passed.
    bool RunUntilActive(const char* path, double limit) {
        while (!Active(path) && run->GetWorld().GameTime() < limit) run->AdvanceTo(run->GetWorld().GameTime() + 0.5);
        // Asked once more because the loop also ends at the limit. The last step may pass the
        // limit by up to about half a second: from 0.1 with a limit of 8.0 the steps go 0.6, 1.1
        // and so on to 7.6, then 8.1.
        return Active(path);
    }
    // Lays the UI out again at the picture's size, so the rectangle is in that picture's pixels
    // and can be passed to PixelAt. It describes the world as it is now, so call it before time
    // moves on from the capture. An object without a layout node fails the test but lets it
    // continue with an empty rectangle, which Inside also rejects.
    UiRect RectOf(const char* path, const RgbaImage& image) {
        UiLayout layout;
        LayoutUi(run->GetWorld(), image.width, image.height, layout);
        const UiNode* node = layout.Find(Find(path));
        EXPECT_NE(node, nullptr) << path << " is not laid out";
        // Returned by value, because node points into the local layout and dies with it.
        return node ? node->rect : UiRect{};
    }
    // Saves the picture beside the test's data for a look when a check fails.
    void Keep(const RgbaImage& image, const char* name) {
        // Under the build folder and not in dataDir, because TearDown deletes dataDir and the
        // pictures must outlast the test.
        const auto folder = std::filesystem::path(ECHO_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        (void)WritePng(image, (folder / name).string());
    }

    std::filesystem::path dataDir;
    std::unique_ptr<ScreenshotRun> run;
    // Set by Open when there is no display, and read by OPEN_OR_SKIP to tell a skip from a failure
    // that has already been reported.
    bool skipped = false;
};

// A macro and not a function, because GTEST_SKIP and return have to leave the test body itself;
// from a helper they would only leave the helper. The do/while makes it one statement, so it can
// stand in loops and branches.
#define OPEN_OR_SKIP(...)                                          \
    do {                                                           \
        if (!Open(__VA_ARGS__)) {                                  \
            if (skipped) GTEST_SKIP() << "no OpenGL context here"; \
            return;                                                \
        }                                                          \
    } while (0)

TEST_F(ScreenTest, ShowcaseDrawsSkyGroundShapesAndTheSameFrameTwice) {
    OPEN_OR_SKIP("RenderShowcase", "");
    run->AdvanceTo(0.5);
    const RgbaImage first = run->Capture();
    Keep(first, "showcase.png");
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(first.height, 720);
    // Pixel rows count from the top, so y = 4 is close to the upper edge and y = 700 below is
    // close to the lower one.
    const Rgb sky = PixelAt(first, 640, 4);
    // Compares channels with each other and not with an exact colour, so small differences between
    // drivers do not matter: red 120 needs a blue above 160.
    EXPECT_GT(sky.b, sky.r + 40) << "blue sky at the top";
    const Rgb ground = PixelAt(first, 640, 700);
    EXPECT_GT(ground.r, 170) << "light ground at the bottom";
    EXPECT_LT(std::abs(ground.r - ground.b), 40) << "a near-grey ground";
    // A fixed point that fits this scene's camera and the 1280x720 picture. If either changes, the
    // point has to be found again.
    const Rgb sphere = PixelAt(first, 572, 365);
    EXPECT_GT(sphere.b, sphere.r + 60) << "the blue sphere in the middle row";
    ASSERT_NE(Find("Confetti"), nullptr);
    auto* confetti = Find("Confetti")->GetComponent<ParticleBurst>();
    ASSERT_NE(confetti, nullptr);
    // The burst must still be playing for the last check to mean much: the second capture then
    // also shows that particles do not move when no time is advanced between two pictures.
    EXPECT_TRUE(confetti->IsPlaying());
    EXPECT_EQ(run->Capture().rgba, first.rgba) << "the same state draws the same picture";
}

TEST_F(ScreenTest, TimerAndStarRowShowWhileRunning) {
    OPEN_OR_SKIP("DevCourse", "devcourse_finish.input");
    run->AdvanceTo(1.0);
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_running.png");
    ASSERT_NE(Find("Canvas/TimeText"), nullptr) << "the HUD is loaded";
    auto* timer = Find("Canvas/TimeText")->GetComponent<TextLabel>();
    ASSERT_NE(timer, nullptr);
    EXPECT_NE(timer->text, "00:00.000") << "the clock runs once the player moves";
    // Nine characters is the length of 00:00.000, so a time such as 00:00.950 passes and a lost
    // leading zero does not.
    EXPECT_EQ(timer->text.size(), 9u) << timer->text;
    ASSERT_NE(Find("Canvas/StarPanel"), nullptr);
    EXPECT_EQ(Find("Canvas/StarPanel")->ChildCount(), 3) << "one icon per star of the level";
    const Rgb sky = PixelAt(image, 1000, 200);
    EXPECT_GT(sky.b, sky.r + 30) << "sky beside the HUD";
    const UiRect pill = RectOf("Canvas/TimeText", image);
    // Goes in from the left edge by half the height, which is the centre of a fully rounded end.
    // For a pill of 200 by 40 at (540, 20) that is (560, 40), clear of the cut-off corners.
    const Rgb back = PixelAt(image, static_cast<int>(pill.x + pill.h * 0.5f), static_cast<int>(pill.y + pill.h * 0.5f));
    // A sum below 330 means an average below 110 per channel, whatever the tint.
    EXPECT_LT(back.r + back.g + back.b, 3 * 110) << "the timer sits on a dark pill";
}

TEST_F(ScreenTest, DeathPanelAfterTheFallAndGoneAfterRetry) {
    OPEN_OR_SKIP("DevCourse", "devcourse_retry.input");
    run->AdvanceTo(0.1);  // the level adds the shared HUD scene on its first frame
    // Checked apart from the wait below: Active treats a missing object as inactive, so a HUD that
    // never loaded would otherwise look like a panel that never opened.
    ASSERT_NE(Find("Canvas/DeathPanel"), nullptr) << "the HUD is loaded";
    ASSERT_TRUE(RunUntilActive("Canvas/DeathPanel", 8.0)) << "death panel by the retry press";
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_death.png");
    EXPECT_FALSE(Active("Canvas/FinishPanel"));
    const UiRect retry = RectOf("Canvas/DeathPanel/RetryButton", image);
    // Sampled near the left edge at half height, so that whatever is drawn in the middle of the
    // button does not decide the colour.
    const Rgb button = PixelAt(image, static_cast<int>(retry.x + 12), static_cast<int>(retry.y + retry.h * 0.5f));
    EXPECT_GT(button.g, button.r + 40) << "a green retry button";
    EXPECT_GT(button.g, button.b);
    const Rgb veil = PixelAt(image, 20, image.height / 2);
    EXPECT_LT(veil.r + veil.g + veil.b, 3 * 120) << "the world dims behind the panel";
    // AdvanceTo takes a moment of game time, not a duration. The wait above ends at about 8.1 at
    // the latest, so this still moves forward.
    run->AdvanceTo(8.5);
    EXPECT_FALSE(Active("Canvas/DeathPanel")) << "retry closes the panel";
}

TEST_F(ScreenTest, FinishPanelAtTheEndOfTheCourse) {
    OPEN_OR_SKIP("DevCourse", "devcourse_finish.input");
    run->AdvanceTo(0.1);
    ASSERT_NE(Find("Canvas/FinishPanel"), nullptr) << "the HUD is loaded";
    ASSERT_TRUE(RunUntilActive("Canvas/FinishPanel", 30.0));
    // The wait stops at the first half-second step that finds the panel active. One more second
    // keeps the colours from being sampled just as it opens.
    run->AdvanceTo(run->GetWorld().GameTime() + 1.0);
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_finish.png");
    EXPECT_FALSE(Active("Canvas/DeathPanel"));
    const UiRect card = RectOf("Canvas/FinishPanel/Card", image);
    const Rgb inside = PixelAt(image, static_cast<int>(card.x + 24), static_cast<int>(card.y + card.h * 0.5f));
    EXPECT_LT(inside.r, 70) << "the dark card";
    EXPECT_GE(inside.b, inside.r);
    // Both stars of the course and the time star: three gold stars, drawn yellow.
    for (const char* path : {"Canvas/FinishPanel/Star1", "Canvas/FinishPanel/Star2", "Canvas/FinishPanel/Star3"}) {
        ASSERT_NE(Find(path), nullptr) << path;
        // The sprite name shows that the game awarded the star, and the pixel below shows that it
        // was really drawn.
        EXPECT_EQ(Find(path)->GetComponent<Image>()->sprite, "star_gold") << path;
        const UiRect star = RectOf(path, image);
        // In an upright five-pointed star the centre lies about 0.55 of the height from the top,
        // not 0.5. A star of 100 by 100 at (590, 200) is sampled at (640, 255).
        const Rgb centre =
            PixelAt(image, static_cast<int>(star.x + star.w * 0.5f), static_cast<int>(star.y + star.h * 0.55f));
        EXPECT_GT(centre.r, 180) << path;
        EXPECT_GT(centre.g, 130) << path;
        EXPECT_LT(centre.b, 120) << path;
    }
    // rfind with start 0 can match only at the beginning, so this is a prefix test. The time after
    // the prefix is not checked.
    EXPECT_EQ(Find("Canvas/FinishPanel/BestTimeText")->GetComponent<TextLabel>()->text.rfind("Best Time: ", 0), 0u);
}

TEST_F(ScreenTest, PhoneSizedWindowKeepsTheHudOnScreen) {
    OPEN_OR_SKIP("DevCourse", "devcourse_finish.input", 390, 844);
    run->AdvanceTo(1.0);
    // The script steers with keys, and keys hide the on-screen controls; a phone player touches,
    // which shows them: show them for the layout check.
    Find("Controls")->GetComponent<Canvas>()->SetEnabled(true);
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_phone.png");
    ASSERT_EQ(image.width, 390);
    ASSERT_EQ(image.height, 844);
    ASSERT_NE(Find("Canvas/TimeText"), nullptr) << "the HUD is loaded";
    for (const char* path : {"Canvas/TimeText", "Canvas/StarPanel", "Controls/Jump", "Controls/Left"}) {
        const UiRect r = RectOf(path, image);
        EXPECT_GE(r.x, 0.0f) << path;
        EXPECT_GE(r.y, 0.0f) << path;
        // Half a pixel of slack, since layout works in fractions: a right edge at 390.3 passes and
        // one at 391 fails.
        EXPECT_LE(r.x + r.w, 390.5f) << path;
        EXPECT_LE(r.y + r.h, 844.5f) << path;
    }
}

// A recorded run of the course replayed as a ghost a little ahead of the player: its body, its
// nickname and its flag in view.
TEST_F(ScreenTest, GhostAheadOfThePlayerShowsItsNicknameAndFlag) {
    const struct {
        int width, height;
        const char* file;
    } sizes[] = {{1280, 720, "ghost_beside_player.png"}, {390, 844, "ghost_beside_player_phone.png"}};
    for (const auto& size : sizes) {
        // Adds the picture's name to any failure in this pass, which tells the two sizes apart.
        SCOPED_TRACE(size.file);
        OPEN_OR_SKIP("DevCourse", "devcourse_finish.input", size.width, size.height);
        run->AdvanceTo(0.5);
        World& world = run->GetWorld();
        std::ifstream in(ECHO_FIXTURES_DIR "/ghosts/devcourse_run.json", std::ios::binary);
        Result<GhostData> record = json::FromJson<GhostData>(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        // Stops here if the record could not be read, because the lines below change it and then
        // move it out.
        ASSERT_TRUE(record.ok());
        // Another player's line: a little to the right of the scripted one.
        for (GhostPos& sample : record->moves) sample.x += 1000;
        Result<Object*> templ = LoadTemplateFile(world, "templates/ghost.json");
        ASSERT_TRUE(templ.ok());
        Object* copy = world.Instantiate(*templ.value());
        auto* ghost = copy->GetComponent<GhostPlayer>();
        // No frame runs before the next AdvanceTo, so the ghost already has its record in its
        // first active frame. The move leaves record used up; do not read it afterwards.
        ghost->PlayGhost(std::move(record).value(), 5);
        copy->SetActive(true);
        // Lets the ghost start before its flag is forced on, so that whatever it decides about the
        // flag in its first frames cannot undo the two lines below.
        run->AdvanceTo(0.6);
        // Flags show on about three ghosts in ten; this one shows one.
        ghost->ghostFlag->picture = "de";
        ghost->ghostFlag->SetEnabled(true);
        run->AdvanceTo(1.6);
        const RgbaImage image = run->Capture();
        Keep(image, size.file);
        EXPECT_FALSE(ghost->txtNick->text.empty());
        const Transform& camera = Find("Player/CameraControls/CameraRoot/Camera")->GetTransform();
        const glm::vec3 toGhost = ghost->GetTransform().WorldPosition() - camera.WorldPosition();
        // The dot product with the view direction is the depth ahead of the camera, and it is
        // negative for a ghost behind it. The length below also counts the sideways part: 3 to the
        // side and 6 ahead gives a depth of 6 and a length of about 6.7, which passes both checks.
        EXPECT_GT(glm::dot(toGhost, camera.Forward()), 2.0f) << "in front of the camera";
        EXPECT_LT(glm::length(toGhost), 12.0f) << "near enough to read";
        // Destroys the world, and with it the objects that ghost, copy and camera refer to, before
        // the next size opens its own run.
        run.reset();
    }
}

// The privacy, consent, ad and rating screens at the desktop and the phone size: each is laid out
// inside the picture, and its card and buttons are drawn in their colours.
struct ScreenSize {
    int width, height;
    // Goes into picture names and messages, so the second size does not overwrite the first one's
    // pictures.
    const char* suffix;
};
constexpr ScreenSize kBothSizes[] = {{1280, 720, "1280x720"}, {390, 844, "390x844"}};

// Stricter than the half pixel allowed in the phone HUD test: an edge exactly on the border
// passes, anything beyond it fails. Empty rectangles fail too, so an object that was not laid out
// cannot count as visible.
bool Inside(const UiRect& rect, const RgbaImage& image) {
    return rect.w > 0 && rect.h > 0 && rect.x >= 0 && rect.y >= 0 && rect.x + rect.w <= image.width &&
           rect.y + rect.h <= image.height;
}

TEST_F(ScreenTest, PrivacyPanelOnAFirstStart) {
    // Both passes share dataDir. No script presses OK in the first, so the second size must still
    // meet the panel.
    for (const ScreenSize& size : kBothSizes) {
        OPEN_OR_SKIP("PreInit", "", size.width, size.height);
        run->AdvanceTo(0.5);
        ASSERT_TRUE(Active("PrivacyCanvas/PrivacyPanel")) << size.suffix;
        const RgbaImage image = run->Capture();
        Keep(image, (std::string("preinit_privacy_") + size.suffix + ".png").c_str());
        const UiRect ok = RectOf("PrivacyCanvas/PrivacyPanel/OkButton", image);
        EXPECT_TRUE(Inside(ok, image)) << size.suffix;
        EXPECT_TRUE(Inside(RectOf("PrivacyCanvas/PrivacyPanel", image), image)) << size.suffix;
        const Rgb button = PixelAt(image, static_cast<int>(ok.x + 16), static_cast<int>(ok.y + ok.h * 0.5f));
        EXPECT_GT(button.g, button.r + 20) << "a (faded) green OK button, " << size.suffix;
        run.reset();
    }
}

namespace {

// Where world point lands in the picture (pixels, y down), seen by the world's first camera.
glm::vec2 OnScreen(World& world, glm::vec3 point, const RgbaImage& image) {
    const Camera* camera = world.Find<Camera>();
    // Applied from right to left: world to camera space, then to clip space.
    const glm::vec4 clip = camera->ProjectionMatrix() * camera->ViewMatrix() * glm::vec4(point, 1.0f);
    // The perspective division makes sense for points in front of the camera; with a negative w a
    // point behind it would come out mirrored.
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Maps the range -1 to 1 onto pixels and turns y over, since it points up there and down in
    // the picture. In 1280x720, (0, 0) lands on (640, 360) and (0.5, 0.5) on (960, 180).
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(image.width),
            (0.5f - ndc.y * 0.5f) * static_cast<float>(image.height)};
}

}  // namespace

TEST_F(ScreenTest, AtTheStartTheWayAheadIsInViewBesideThePlayer) {
    OPEN_OR_SKIP("DevCourse", "devcourse_finish.input");
    run->AdvanceTo(0.3);
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_start_ahead.png");
    World& world = run->GetWorld();
    // The character's screen box, feet to head and a shoulder's width either side.
    const glm::vec3 feet = world.FindWithTag("Player")->GetTransform().WorldPosition();
    // The offsets run along the world's x axis, so the box fits the character while the camera
    // looks roughly across that axis, as it does at the start of the course.
    const glm::vec2 a = OnScreen(world, feet + glm::vec3(-0.45f, 0.0f, 0.0f), image);
    const glm::vec2 b = OnScreen(world, feet + glm::vec3(0.45f, 1.85f, 0.0f), image);
    // The head has the smaller y on screen, so the two corners are sorted per axis before they are
    // used as bounds.
    const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    for (const char* tag : {"yildiz", "anahtar"}) {
        const glm::vec2 at = OnScreen(world, world.FindWithTag(tag)->GetTransform().WorldPosition(), image);
        SCOPED_TRACE(testing::Message() << tag << " at " << at.x << ", " << at.y);
        EXPECT_TRUE(at.x > 0.0f && at.x < 1280.0f && at.y > 0.0f && at.y < 720.0f);
        // Hidden means inside the box on both axes. An object straight above the head shares the x
        // range but not the y range, and so counts as visible.
        EXPECT_FALSE(at.x > lo.x && at.x < hi.x && at.y > lo.y && at.y < hi.y) << "hidden by the character";
    }
    // The character stands in the lower half, off the middle, with the course ahead above it.
    EXPECT_GT(lo.y, 360.0f);
}

TEST_F(ScreenTest, OnAPhoneTheKingPanelLeavesTheOnScreenControlsClear) {
    // Run without a script, because key presses would hide the on-screen controls that the panel
    // is compared with.
    OPEN_OR_SKIP("DevCourse", "", 390, 844);
    run->AdvanceTo(1.0);
    // A ghost reaching the finish first makes it the king while the player still runs.
    GuiManager* gui = run->GetWorld().Find<GuiManager>();
    ASSERT_NE(gui, nullptr);
    gui->ShowKing("Speedy", "");
    // Gives the panel some frames to appear before it is captured and measured.
    run->AdvanceTo(1.1);
    const RgbaImage image = run->Capture();
    Keep(image, "devcourse_phone_king.png");
    const UiRect king = RectOf("Canvas/KingPanel", image);
    EXPECT_LE(king.x + king.w, 390.5f);
    for (const char* path : {"Controls/Left", "Controls/Right", "Controls/Forward", "Controls/Back", "Controls/Jump",
                             "Controls/Run", "Canvas/TimeText"}) {
        const UiRect c = RectOf(path, image);
        // Two rectangles overlap when their ranges cross on both axes. The comparisons are strict,
        // so touching edges are allowed: a panel ending at x = 290 beside a button starting at 290
        // does not overlap.
        const bool overlap = king.x < c.x + c.w && c.x < king.x + king.w && king.y < c.y + c.h && c.y < king.y + king.h;
        EXPECT_FALSE(overlap) << path;
    }
}

TEST_F(ScreenTest, ConsentDialogInAConsentRegion) {
    // Comes before Open, so the region is in place before the scene runs its first frames.
    SettingsStore::Current().Set("region", "DE");
    for (const ScreenSize& size : kBothSizes) {
        OPEN_OR_SKIP("ConsentScreen", "", size.width, size.height);
        run->AdvanceTo(0.5);
        ASSERT_TRUE(Active("MenuServices/GDPR_Canvas/PanelGDPRConsent")) << size.suffix;
        const RgbaImage image = run->Capture();
        Keep(image, (std::string("consent_dialog_") + size.suffix + ".png").c_str());
        for (const char* path : {"MenuServices/GDPR_Canvas/PanelGDPRConsent",
                                 "MenuServices/GDPR_Canvas/PanelGDPRConsent/PersonalizedButton",
                                 "MenuServices/GDPR_Canvas/PanelGDPRConsent/RandomButton"}) {
            EXPECT_TRUE(Inside(RectOf(path, image), image)) << path << ", " << size.suffix;
        }
        run.reset();
    }
    SettingsStore::Current().Clear();
}

TEST_F(ScreenTest, InterstitialCoversTheScreenAndItsCloseButtonComesAfterFiveSeconds) {
    for (const ScreenSize& size : kBothSizes) {
        OPEN_OR_SKIP("AdsTestScene", "ads_test_show.input", size.width, size.height);
        run->AdvanceTo(3.5);
        ASSERT_TRUE(Active("HouseAdSdk/HouseInterstitial")) << size.suffix;
        // Active is also false for a path that does not exist; the same path found active at 7.5
        // rules that out.
        EXPECT_FALSE(Active("HouseAdSdk/HouseInterstitial/Backdrop/CloseButton"));
        RgbaImage image = run->Capture();
        Keep(image, (std::string("interstitial_") + size.suffix + ".png").c_str());
        const Rgb corner = PixelAt(image, 4, image.height - 4);
        EXPECT_LT(corner.r + corner.g + corner.b, 3 * 60) << "the test screen is covered, " << size.suffix;
        EXPECT_TRUE(Inside(RectOf("HouseAdSdk/HouseInterstitial/Backdrop/Card", image), image)) << size.suffix;
        // The two moments bracket the wait for the button. With a delay of five seconds, it is
        // there by 7.5 if the ad opened no later than 2.5.
        run->AdvanceTo(7.5);
        ASSERT_TRUE(Active("HouseAdSdk/HouseInterstitial/Backdrop/CloseButton")) << size.suffix;
        image = run->Capture();
        Keep(image, (std::string("interstitial_close_") + size.suffix + ".png").c_str());
        EXPECT_TRUE(Inside(RectOf("HouseAdSdk/HouseInterstitial/Backdrop/CloseButton", image), image));
        run.reset();
    }
}

TEST_F(ScreenTest, RatingPromptAtTheFifthFinish) {
    for (const ScreenSize& size : kBothSizes) {
        // SetUp leaves the folder missing and each pass deletes it at its end, so it is created
        // again before the preferences are written.
        std::filesystem::create_directories(dataDir);
        {
            // The inner block closes the file, and so flushes it, before Open starts a run on this
            // folder.
            std::ofstream prefs(dataDir / "preferences.json");
            // Four finishes are already counted, so the one that the script makes is the fifth.
            prefs << R"({"format":"echorun-preferences","version":1,"values":[{"key":"gamewin","int":4}]})";
        }
        OPEN_OR_SKIP("DevCourse", "devcourse_finish.input", size.width, size.height);
        ASSERT_TRUE(RunUntilActive("RatingPrompt/Backdrop/Card", 30.0)) << size.suffix;
        run->AdvanceTo(run->GetWorld().GameTime() + 3.5);  // the finish panel opens under it
        const RgbaImage image = run->Capture();
        Keep(image, (std::string("rating_prompt_") + size.suffix + ".png").c_str());
        const UiRect card = RectOf("RatingPrompt/Backdrop/Card", image);
        EXPECT_TRUE(Inside(card, image)) << size.suffix;
        const UiRect rate = RectOf("RatingPrompt/Backdrop/Card/RateButton", image);
        const Rgb button = PixelAt(image, static_cast<int>(rate.x + 16), static_cast<int>(rate.y + rate.h * 0.5f));
        EXPECT_GT(button.b, button.r + 60) << "a blue rate button, " << size.suffix;
        run.reset();
        // Clears what this run saved, after the run itself has ended, so the second size starts
        // from the same four finishes and nothing else.
        std::filesystem::remove_all(dataDir);
    }
}

// The menu's screens at the desktop and the phone size, with the test level list: each card and
// its buttons lie inside the picture, and the play button and the level tiles show their colours.
TEST_F(ScreenTest, MenuScreensFitBothSizes) {
    SettingsStore::Current().Set("level_list_file", ECHO_SOURCE_DIR "/tests/fixtures/levels/level_list.json");
    // The order is a route through the menu, not a loose list. The map goes back to the menu, the
    // settings stay open for the flag picker, and the room step presses the settings button again
    // so that the delete step can start from there.
    struct Screen {
        const char* open;  // the button pressed to get there ("" for the menu itself)
        const char* name;
        std::vector<const char*> inside;
    } screens[] = {
        {"",
         "menu",
         {"Canvas/TopBar/Profile", "Canvas/TopBar/SettingsButton", "Canvas/Title", "Canvas/BottomBar/PlayButton",
          "Canvas/BottomBar/RoomButton"}},
        {"Canvas/BottomBar/PlayButton",
         "map",
         {"LevelMap/Header/BackButton", "LevelMap/Content/Level1", "LevelMap/Content/DevCourse",
          "LevelMap/Content/Finale"}},
        {"Canvas/TopBar/SettingsButton",
         "settings",
         {"Settings/Card", "Settings/Card/NickRow/SaveButton", "Settings/Card/DeleteButton"}},
        {"Settings/Card/FlagRow/ChangeFlag",
         "flags",
         {"FlagPicker/Card", "FlagPicker/Card/Content/tr", "FlagPicker/Card/Content/vn"}},
        {"Canvas/BottomBar/RoomButton", "room", {"JoinRoom/Card", "JoinRoom/Card/Pad/KeyOk"}},
        {"Settings/Card/DeleteButton",
         "delete",
         {"DeleteAccount/Card", "DeleteAccount/Card/YesButton", "DeleteAccount/Card/NoButton"}},
    };
    for (const ScreenSize& size : kBothSizes) {
        OPEN_OR_SKIP("Menu", "", size.width, size.height);
        double at = 0.3;
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(screen.name) + " " + size.suffix);
            if (*screen.open) {
                Object* button = Find(screen.open);
                ASSERT_NE(button, nullptr);
                // Clicks the component directly and not through a pointer at the button's place,
                // so position and visibility are covered by the Inside and colour checks.
                button->GetComponent<Button>()->Click();
            }
            // Time runs on from screen to screen, 0.6 for the first and 2.1 for the sixth, so each
            // has 0.3 seconds to open.
            run->AdvanceTo(at += 0.3);
            const RgbaImage image = run->Capture();
            Keep(image, (std::string("menu_") + screen.name + "_" + size.suffix + ".png").c_str());
            for (const char* path : screen.inside) EXPECT_TRUE(Inside(RectOf(path, image), image)) << path;
            if (std::string(screen.name) == "menu") {
                const UiRect play = RectOf("Canvas/BottomBar/PlayButton", image);
                const Rgb green =
                    PixelAt(image, static_cast<int>(play.x + play.w * 0.8f), static_cast<int>(play.y + play.h * 0.5f));
                EXPECT_GT(green.g, green.r + 60);
            }
            if (std::string(screen.name) == "map") {
                // The first level is open on its blue card; the locked ones are dimmed.
                const UiRect first = RectOf("LevelMap/Content/Level1", image);
                const Rgb open =
                    PixelAt(image, static_cast<int>(first.x + 10), static_cast<int>(first.y + first.h * 0.3f));
                EXPECT_GT(open.b, open.r + 80);
                const UiRect locked = RectOf("LevelMap/Content/Finale", image);
                const Rgb dim =
                    PixelAt(image, static_cast<int>(locked.x + 10), static_cast<int>(locked.y + locked.h * 0.3f));
                // Both tiles are sampled at the same relative spot, so the test asks just for a
                // darker locked tile and sets no fixed brightness.
                EXPECT_LT(dim.r + dim.g + dim.b, open.r + open.g + open.b);
                Find("LevelMap/Header/BackButton")->GetComponent<Button>()->Click();
            }
            if (std::string(screen.name) == "flags")
                Find("FlagPicker/Card/CloseButton")->GetComponent<Button>()->Click();
            if (std::string(screen.name) == "room") Find("JoinRoom/Card/CloseButton")->GetComponent<Button>()->Click();
            if (std::string(screen.name) == "room")
                Find("Canvas/TopBar/SettingsButton")->GetComponent<Button>()->Click();
        }
        run.reset();
    }
    SettingsStore::Current().Clear();
}

}  // namespace
}  // namespace echo::game
