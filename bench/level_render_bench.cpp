// Every level of the level list through the whole game frame at 1280x720 (run with
// SDL_VIDEODRIVER=offscreen), each beside the test course DevCourse:
//
//   LevelFrame/<n>   level n's finish run and DevCourse's finish run played in turn, a block of
//                    frames of one then the other, so a busy machine slows both alike; reports
//                    both mean frame times and the median of the pairs' ratios (target: a level
//                    costs at most 1.3x the test course)
//   PiecesFrame      the show course of forty moving platforms and eight sweepers beside the same
//                    boxes standing still (tests/fixtures/showcase/ShowcaseCrowd*.json): what the
//                    moving pieces cost to move and draw (ratio: the moving course's frame time
//                    over the still one's)
//
// One session and window exists at a time (each has its own GL context). Each frame ends with
// glFinish so llvmpipe's work is inside the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "game/shared/level_list.h"
#include "platform/core/world.h"

namespace {

using namespace echo;
using namespace echo::game;

constexpr int kWarmFrames = 90;   // into the run: the player moves, the HUD clock ticks
constexpr int kTimedFrames = 60;  // frames timed per block

std::vector<std::string> ListedScenes() {
    std::ifstream in(ECHO_SOURCE_DIR "/assets/level_list.json");
    std::stringstream text;
    text << in.rdbuf();
    auto list = ParseLevelList(text.str());
    return list ? list->sceneNames : std::vector<std::string>{};
}

RunnerOptions OptionsFor(const std::string& scene, const std::string& script) {
    RunnerOptions options;
    options.scene = scene;
    options.dataDir = (std::filesystem::temp_directory_path() / "echo_level_render_bench").string();
    options.inputFile = ECHO_SOURCE_DIR "/tests/runs/" + script + ".input";
    options.width = 1280;
    options.height = 720;
    return options;
}

/// Seconds per frame of kTimedFrames game frames of scene, after kWarmFrames untimed ones and as
/// many more as `later` asks (to time other stretches of the run); negative when it cannot run.
double SecondsPerFrame(const RunnerOptions& options, int later) {
    auto session = GameSession::Start(options, SessionMode{true, true});
    if (!session) return -1.0;
    auto view = GameView::Open(options, (*session)->GetWorld(), /*vsync=*/false);
    if (!view) return -1.0;
    // The frames before the timed block cost simulation only.
    World& world = (*session)->GetWorld();
    world.SetRenderer(nullptr);
    for (int k = 0; k < kWarmFrames + later; ++k) (*session)->Frame();
    world.SetRenderer(&(*view)->Renderer());
    for (int k = 0; k < 5; ++k)  // the still-geometry cache settles
        (*session)->Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kTimedFrames; ++k) {
        (*session)->Frame();
        (*view)->GetWindow().Present();
        (*view)->GetWindow().Gl().glFinish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    view->reset();
    return seconds / kTimedFrames;
}

void LevelFrame(benchmark::State& state) {
    const std::vector<std::string> scenes = ListedScenes();
    const size_t index = static_cast<size_t>(state.range(0)) - 1;
    if (index >= scenes.size()) {
        state.SkipWithError("no such level in the level list");
        return;
    }
    const RunnerOptions level = OptionsFor(scenes[index], scenes[index] + "_finish");
    const RunnerOptions course = OptionsFor("DevCourse", "devcourse_finish");
    double levelTotal = 0.0, courseTotal = 0.0;
    std::vector<double> ratios;
    int block = 0;
    for (auto _ : state) {
        // Successive blocks time later stretches of both runs (up to about 10 s in); the order
        // of the two alternates so neither always runs on the heels of the other.
        const int later = (block % 6) * 90;
        const bool levelFirst = block++ % 2 == 0;
        const double first = SecondsPerFrame(levelFirst ? level : course, later);
        const double second = SecondsPerFrame(levelFirst ? course : level, later);
        const double a = levelFirst ? first : second, b = levelFirst ? second : first;
        if (a < 0 || b < 0) {
            state.SkipWithError("the scene did not load or no GL context (SDL_VIDEODRIVER=offscreen)");
            return;
        }
        levelTotal += a;
        courseTotal += b;
        ratios.push_back(a / b);
        state.SetIterationTime(a);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["level_ms"] = 1000.0 * levelTotal / state.iterations();
    state.counters["devcourse_ms"] = 1000.0 * courseTotal / state.iterations();
    // A load spike on a shared machine hits one block of the pair: the median pair is the figure.
    state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(LevelFrame)->DenseRange(1, 15)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void PiecesFrame(benchmark::State& state) {
    auto options = [](const std::string& scene) {
        RunnerOptions o = OptionsFor(scene, "");
        o.inputFile.clear();
        o.sceneDirs.push_back(ECHO_SOURCE_DIR "/tests/fixtures/showcase");
        return o;
    };
    const RunnerOptions moving = options("ShowcaseCrowd"), still = options("ShowcaseCrowdStill");
    double movingTotal = 0.0, stillTotal = 0.0;
    std::vector<double> ratios;
    int block = 0;
    for (auto _ : state) {
        const bool movingFirst = block++ % 2 == 0;
        const double first = SecondsPerFrame(movingFirst ? moving : still, 0);
        const double second = SecondsPerFrame(movingFirst ? still : moving, 0);
        const double a = movingFirst ? first : second, b = movingFirst ? second : first;
        if (a < 0 || b < 0) {
            state.SkipWithError("the scene did not load or no GL context (SDL_VIDEODRIVER=offscreen)");
            return;
        }
        movingTotal += a;
        stillTotal += b;
        ratios.push_back(a / b);
        state.SetIterationTime(a);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["moving_ms"] = 1000.0 * movingTotal / state.iterations();
    state.counters["still_ms"] = 1000.0 * stillTotal / state.iterations();
    state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(PiecesFrame)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
