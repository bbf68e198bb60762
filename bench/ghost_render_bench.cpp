// DevCourse's whole game frame at 1280x720 through the GL renderer (run with
// SDL_VIDEODRIVER=offscreen) with 0, 64 and 256 ghosts replaying beside the player's finish run:
// the ghosts' bodies (instanced primitives), nameplates and flags, their playback and animation.
// Each frame ends with glFinish so llvmpipe's work is inside the time. Reports the mean frame time
// of each count and, after the table, the ratio of the 0-ghost frame time to the 256-ghost one
// (the 256-ghost frame rate as a share of the empty course's; target ≥ 0.7), then the same by the
// process's CPU time per frame, which a busy shared machine moves much less than the wall clock.
//
//   taskset -c 0-2 build/release/bench/ghost_render_bench    # three cores, as a phone has
//
// With ECHO_GHOST_RENDER_SHOTS=DIR it also writes each count's last frame to
// DIR/ghosts_<n>_<w>x<h>.png, and ECHO_GHOST_RENDER_SIZE=WxH sets the picture's size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/long_ghost_run.h"
#include "game/ghost/ghost_player.h"
#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "game/record/ghost_data.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/image/png_writer.h"
#include "platform/json/record.h"

namespace {

using namespace echo;
using namespace echo::game;

constexpr int kWarmFrames = 120;  // the player is under way and every ghost has a pose
constexpr int kTimedFrames = 90;

std::map<int, double>& FrameMs() {
    static std::map<int, double> ms;
    return ms;
}

std::map<int, double>& CpuMs() {
    static std::map<int, double> ms;
    return ms;
}

// CPU time of the whole process (every llvmpipe thread too), in seconds: on a shared machine it
// moves less than the wall clock when other work takes the cores.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct FrameCost {
    double wallMs = -1.0;
    double cpuMs = 0.0;
};

RunnerOptions Options() {
    RunnerOptions options;
    options.scene = "DevCourse";
    options.dataDir = (std::filesystem::temp_directory_path() / "echo_ghost_render_bench").string();
    options.inputFile = ECHO_SOURCE_DIR "/tests/runs/devcourse_finish.input";
    options.width = 1280;
    options.height = 720;
    if (const char* size = std::getenv("ECHO_GHOST_RENDER_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            options.width = w;
            options.height = h;
        }
    }
    return options;
}

/// Wall and CPU milliseconds per frame with ghosts ghosts on the course; a negative wall time
/// when it cannot run.
FrameCost MillisPerFrame(int ghosts) {
    const RunnerOptions options = Options();
    auto session = GameSession::Start(options, SessionMode{true, true});
    if (!session) return {};
    auto view = GameView::Open(options, (*session)->GetWorld(), /*vsync=*/false);
    if (!view) return {};
    World& world = (*session)->GetWorld();
    for (int k = 0; k < 3; ++k) (*session)->Frame();
    Result<Object*> templ = LoadTemplateFile(world, "templates/ghost.json");
    if (!templ.ok()) return {};
    const GhostData run = echo::bench::LongGhostRun();
    // Spread over the first stretch of the course, where the player runs: most are in view.
    const int spread = std::max(1, run.len / 10);
    for (int i = 0; i < ghosts; ++i) {
        Object* copy = world.Instantiate(*templ.value());
        copy->GetComponent<GhostPlayer>()->PlayGhost(run, (i * 37) % spread);
        copy->SetActive(true);
    }
    for (int k = 0; k < kWarmFrames; ++k) {
        (*session)->Frame();
        (*view)->GetWindow().Present();
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (int k = 0; k < kTimedFrames; ++k) {
        (*session)->Frame();
        (*view)->GetWindow().Present();
        (*view)->GetWindow().Gl().glFinish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
    if (const char* shots = std::getenv("ECHO_GHOST_RENDER_SHOTS")) {
        const std::string path = std::string(shots) + "/ghosts_" + std::to_string(ghosts) + "_" +
                                 std::to_string(options.width) + "x" + std::to_string(options.height) + ".png";
        (void)WritePng((*view)->Capture(), path);
    }
    view->reset();
    return {1000.0 * seconds / kTimedFrames, 1000.0 * cpuSeconds / kTimedFrames};
}

void GhostRenderFrame(benchmark::State& state) {
    const int ghosts = static_cast<int>(state.range(0));
    double total = 0.0, cpuTotal = 0.0;
    for (auto _ : state) {
        const FrameCost cost = MillisPerFrame(ghosts);
        const double ms = cost.wallMs;
        if (ms < 0) {
            state.SkipWithError("DevCourse did not load or no GL context (SDL_VIDEODRIVER=offscreen)");
            return;
        }
        total += ms;
        cpuTotal += cost.cpuMs;
        state.SetIterationTime(ms / 1000.0);
    }
    const double mean = total / static_cast<double>(state.iterations());
    FrameMs()[ghosts] = mean;
    state.counters["frame_ms"] = mean;
    state.counters["fps"] = 1000.0 / mean;
    CpuMs()[ghosts] = cpuTotal / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = CpuMs()[ghosts];
}
BENCHMARK(GhostRenderFrame)->Arg(0)->Arg(64)->Arg(256)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& ms = FrameMs();
    if (ms.count(0) && ms.count(256))
        std::printf(
            "frame time: 0 ghosts %.2f ms, 64 ghosts %.2f ms, 256 ghosts %.2f ms; ratio 256/0 %.2f (target >= 0.7)\n",
            ms.at(0), ms.count(64) ? ms.at(64) : 0.0, ms.at(256), ms.at(0) / ms.at(256));
    const auto& cpu = CpuMs();
    if (cpu.count(0) && cpu.count(256))
        std::printf(
            "CPU per frame (every thread): 0 ghosts %.2f ms, 64 ghosts %.2f ms, 256 ghosts %.2f ms; "
            "ratio 256/0 %.2f\n",
            cpu.at(0), cpu.count(64) ? cpu.at(64) : 0.0, cpu.at(256), cpu.at(0) / cpu.at(256));
    return 0;
}
