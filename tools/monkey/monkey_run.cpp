#include "tools/monkey/monkey_run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "game/main/game_session.h"
#include "game/shared/level_list.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/browser/system_browser.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/render/null_renderer.h"
#include "platform/storage/app_folders.h"
#include "tools/monkey/monkey_input.h"

namespace echo::game {

std::vector<std::string> MonkeyScenes() {
    std::vector<std::string> scenes = {kFirstLaunchScene, "Menu"};
    auto list = LoadLevelListFile(AppFolders::Current().ResourcesPath() + "/level_list.json");
    if (list) scenes.insert(scenes.end(), (*list)->sceneNames.begin(), (*list)->sceneNames.end());
    scenes.insert(scenes.end(), {"DevCourse", "AdsTestScene"});
    return scenes;
}

namespace {

// The data folder of a leg from scene: the shared one, except that a leg from the first screen is a
// first launch (an empty folder of its own), so that the privacy and consent screens are played
// every time and not only before the first consent.
std::string LegDataDir(const MonkeyOptions& options, const std::string& scene) {
    if (scene != kFirstLaunchScene) return options.dataDir;
    const std::filesystem::path fresh = std::filesystem::path(options.dataDir) / "first-launch";
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
    std::filesystem::create_directories(fresh, ignored);
    return fresh.string();
}

// One leg: a session at scene with the monkey at the controls for legSeconds of game time.
void RunLeg(const MonkeyOptions& options, const std::string& scene, std::uint32_t seed, MonkeyReport& report) {
    RunnerOptions run;
    run.headless = true;
    run.scene = scene;
    run.dataDir = LegDataDir(options, scene);
    run.seed = seed;
    run.seconds = options.legSeconds;
    ResetApplicationServices();
    auto session = GameSession::Start(run, SessionMode{/*simulatedClock=*/true, /*silent=*/true});
    if (!session) {
        report.errors.push_back("monkey: the session at \"" + scene + "\" did not start");
        return;
    }
    World& world = (*session)->GetWorld();
    NullRenderer renderer;
    world.SetRenderer(&renderer);
    MonkeyInput monkey(seed, world);
    (*session)->Input().SetSource(&monkey);
    std::set<std::string> seen;
    const std::int64_t frames = (*session)->PlannedFrames();
    std::int64_t k = 0;
    for (; k < frames && !ApplicationEndRequested(); ++k) {
        (*session)->Frame();
        if (const Scene* active = world.ActiveScene()) seen.insert(active->Name());
    }
    (*session)->FinishNetwork(2000);
    (void)(*session)->Finish();
    (*session)->Input().SetSource(nullptr);
    world.SetRenderer(nullptr);
    report.frames += k;
    report.gameSeconds += static_cast<double>(k) * run.frameDt;
    for (const std::string& name : seen) ++report.scenesSeen[name];
}

}  // namespace

MonkeyReport RunMonkey(const MonkeyOptions& options) {
    // The monkey reaches nothing outside the process: no ghost service (a port nobody listens on)
    // and no browser (an address it would open is logged instead).
    setenv("ECHORUN_Url_GetGhosts", "https://127.0.0.1:9/ghost-api/get_ghosts/", 0);
    setenv("ECHORUN_urlGhostsBase", "https://127.0.0.1:9/ghost/", 0);
    setenv("ECHORUN_urlWebApiBase", "https://127.0.0.1:9", 0);
    BrowserLauncher realBrowser = SetBrowserLauncher([](const std::vector<std::string>& argv) {
        LogInfo("monkey: the browser would open " + (argv.size() > 1 ? argv[1] : std::string()));
        return true;
    });
    const std::vector<std::string> scenes = options.scenes.empty() ? MonkeyScenes() : options.scenes;
    const auto start = std::chrono::steady_clock::now();
    auto wallSpent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    MonkeyReport report;
    LogCapture log;
    for (int leg = 0;; ++leg) {
        const std::string& scene = scenes[static_cast<std::size_t>(leg) % scenes.size()];
        LogInfo("monkey: leg " + std::to_string(leg + 1) + " from \"" + scene + "\", seed " +
                std::to_string(options.seed + static_cast<std::uint32_t>(leg)));
        RunLeg(options, scene, options.seed + static_cast<std::uint32_t>(leg), report);
        report.legs = leg + 1;
        if (options.wallSeconds > 0 && wallSpent() >= options.wallSeconds) break;
        if (options.gameSeconds > 0 && report.gameSeconds + 1e-9 >= options.gameSeconds) break;
        if (options.wallSeconds <= 0 && options.gameSeconds <= 0) break;
    }
    SetBrowserLauncher(std::move(realBrowser));
    for (const LogLine& line : log.Lines()) {
        if (line.level != LogLevel::Error) continue;
        // The ghost service is unreachable on purpose (the monkey's own dead address): the game
        // logging that is the offline behaviour, not a fault.
        if (line.text.find(kDeadAddress) != std::string::npos) {
            ++report.offlineLines;
        } else {
            report.errors.push_back(line.text);
        }
    }
    return report;
}

}  // namespace echo::game
