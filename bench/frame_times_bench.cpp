// Frame by frame through whole committed runs at 1280x720 (run with SDL_VIDEODRIVER=offscreen):
// how even the frames are. Each frame is timed from the start of the game frame to the end of the
// picture (glFinish, so llvmpipe's work is inside the time).
//
//   FinishRun/<n>   level n's (1..15) committed finish run and four seconds after it (the finish, the
//                   dance, the finish panel three seconds later with its sounds)
//   Playthrough     the menu playthrough of the test level list (tests/runs/menu_playthrough.input):
//                   privacy, menu, map, a level, its finish panel, Next to the following level,
//                   its finish, back to the menu: every kind of scene load
//
// Each run is played three times and every frame keeps its shortest time (the runs are the same
// frame for frame), so a busy machine's stalls fall away.
//
// Counters: median_ms, worst_ms and worst_ratio (worst / median) over every frame but the frames
// of a scene load (the frame that loads a scene and the first frame of the new scene), worst_at
// (the game time of the worst frame), loads_ms (the slowest scene-load frame), finish_ms (the
// slowest frame from the finish to the end). Goal: worst_ratio at most 2.5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "platform/core/world.h"
#include "platform/input/scripted_input.h"
#include "platform/storage/settings.h"

namespace {

using namespace echo;
using namespace echo::game;

struct FrameRecord {
    double seconds = 0.0;    // wall time of the frame
    double gameTime = 0.0;   // game time at its end
    bool load = false;       // a scene load ended in it, or it is the first frame of a new scene
    double startedAt = 0.0;  // the steady clock at its start (seconds), to match a profiler's samples
};

std::vector<const Scene*> Scenes(const World& world) {
    std::vector<const Scene*> scenes;
    for (const Scene* scene : world.LoadedScenes()) scenes.push_back(scene);
    return scenes;
}

/// Plays options' run to its end plus `after` seconds, timing every frame; empty when it cannot.
std::vector<FrameRecord> TimeRun(const RunnerOptions& options, double after) {
    std::vector<FrameRecord> frames;
    // Frames never wait for the ghost service's answers, as in a page: nothing here listens.
    auto session = GameSession::Start(options, SessionMode{true, true, false});
    if (!session) return frames;
    auto view = GameView::Open(options, (*session)->GetWorld(), /*vsync=*/false);
    if (!view) return frames;
    World& world = (*session)->GetWorld();
    const double end = (*session)->Script() ? (*session)->Script()->EndTime() + after : after;
    std::vector<const Scene*> before = Scenes(world);
    bool firstOfScene = true;  // the session's start loaded the first scene
    const bool logSlow = std::getenv("ECHO_FRAME_LOG") != nullptr;
    while (world.GameTime() < end) {
        const auto start = std::chrono::steady_clock::now();
        (*session)->Frame();
        (*view)->GetWindow().Present();
        (*view)->GetWindow().Gl().glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<const Scene*> now = Scenes(world);
        const bool loaded = now != before;
        frames.push_back({seconds, world.GameTime(), loaded || firstOfScene,
                          std::chrono::duration<double>(start.time_since_epoch()).count()});
        firstOfScene = loaded;
        // With ECHO_FRAME_LOG, a slow frame is marked among the game's log lines it wrote.
        if (logSlow && seconds > 0.04)
            std::fprintf(stderr, "---- the frame ending at t=%.3f took %.1f ms\n", world.GameTime(), 1000.0 * seconds);
        before = now;
        (*view)->GetWindow().PumpEvents(nullptr);
    }
    // A level whose shared "Game" scene failed to load draws next to nothing: no figures from it.
    if (options.scene.rfind("Level", 0) == 0 && !world.FindScene("Game")) frames.clear();
    view->reset();
    return frames;
}

void Report(benchmark::State& state, const std::vector<FrameRecord>& frames, double finishAt) {
    std::vector<double> play;
    double worst = 0.0, worstAt = 0.0, loads = 0.0, finish = 0.0;
    for (const FrameRecord& f : frames) {
        if (f.load) {
            loads = std::max(loads, f.seconds);
            continue;
        }
        play.push_back(f.seconds);
        if (f.seconds > worst) {
            worst = f.seconds;
            worstAt = f.gameTime;
        }
        if (finishAt >= 0.0 && f.gameTime >= finishAt) finish = std::max(finish, f.seconds);
    }
    if (play.empty()) return;
    std::vector<double> sorted = play;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["median_ms"] = 1000.0 * median;
    state.counters["worst_ms"] = 1000.0 * worst;
    state.counters["worst_ratio"] = worst / median;
    state.counters["worst_at"] = worstAt;
    state.counters["loads_ms"] = 1000.0 * loads;
    if (finishAt >= 0.0) state.counters["finish_ms"] = 1000.0 * finish;
    state.counters["frames"] = static_cast<double>(frames.size());
    // ECHO_FRAME_LOG=1 lists every frame over twice the median, to find what a hitch is.
    if (std::getenv("ECHO_FRAME_LOG"))
        for (const FrameRecord& f : frames)
            if (f.seconds > 2.0 * median)
                std::fprintf(stderr, "frame at t=%.3f: %.1f ms%s (steady clock %.6f s)\n", f.gameTime,
                             1000.0 * f.seconds, f.load ? " (scene load)" : "", f.startedAt);
}

RunnerOptions BaseOptions() {
    // No ghost service: every address points at a port nobody listens on.
    SettingsStore::Current().Set("Url_GetGhosts", std::string("https://127.0.0.1:9/ghost-api/get_ghosts/"));
    SettingsStore::Current().Set("urlGhostsBase", std::string("https://127.0.0.1:9/ghost/"));
    SettingsStore::Current().Set("urlWebApiBase", std::string("https://127.0.0.1:9"));
    RunnerOptions options;
    options.dataDir = (std::filesystem::temp_directory_path() / "echo_frame_times_bench").string();
    options.width = 1280;
    options.height = 720;
    return options;
}

/// Plays the run `repeats` times; each frame keeps its shortest time. The runs are the same frame
/// for frame (fixed steps, the same input), so what another process took from a frame on a busy
/// machine falls away while what the frame itself costs stays.
std::vector<FrameRecord> FastestOf(const RunnerOptions& options, double after, int repeats) {
    std::vector<FrameRecord> best;
    for (int k = 0; k < repeats; ++k) {
        std::filesystem::remove_all(options.dataDir);  // every run a first start, as the first one
        const std::vector<FrameRecord> frames = TimeRun(options, after);
        if (frames.empty()) return {};
        if (best.empty()) {
            best = frames;
            continue;
        }
        for (std::size_t i = 0; i < std::min(best.size(), frames.size()); ++i)
            best[i].seconds = std::min(best[i].seconds, frames[i].seconds);
    }
    return best;
}

constexpr int kRepeats = 3;

void FinishRun(benchmark::State& state) {
    const std::string scene = "Level" + std::to_string(state.range(0));
    for (auto _ : state) {
        RunnerOptions options = BaseOptions();
        options.scene = scene;
        options.inputFile = ECHO_SOURCE_DIR "/tests/runs/" + scene + "_finish.input";
        const std::vector<FrameRecord> frames = FastestOf(options, 4.0, kRepeats);
        if (frames.empty()) {
            state.SkipWithError("the run did not start or no GL context (SDL_VIDEODRIVER=offscreen)");
            return;
        }
        double total = 0.0;
        for (const FrameRecord& f : frames) total += f.seconds;
        state.SetIterationTime(total);
        // The finish lies within the script's last few seconds: time the last 6 s of game time.
        Report(state, frames, frames.back().gameTime - 6.0);
    }
}
BENCHMARK(FinishRun)->DenseRange(1, 15)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Playthrough(benchmark::State& state) {
    for (auto _ : state) {
        RunnerOptions options = BaseOptions();
        options.sceneDirs = {ECHO_SOURCE_DIR "/tests/fixtures/levels"};
        options.levelList = ECHO_SOURCE_DIR "/tests/fixtures/levels/level_list.json";
        options.inputFile = ECHO_SOURCE_DIR "/tests/runs/menu_playthrough.input";
        const std::vector<FrameRecord> frames = FastestOf(options, 1.0, kRepeats);
        if (frames.empty()) {
            state.SkipWithError("the run did not start or no GL context (SDL_VIDEODRIVER=offscreen)");
            return;
        }
        double total = 0.0;
        for (const FrameRecord& f : frames) total += f.seconds;
        state.SetIterationTime(total);
        Report(state, frames, -1.0);
    }
}
BENCHMARK(Playthrough)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
