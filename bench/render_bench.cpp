// The test course at 1280x720 through the real renderer (run with SDL_VIDEODRIVER=offscreen):
//
//   StartToFirstFrame  process set-up (folders, scene, window, GL programs) to the first frame
//                      presented, in seconds (target 0.5 s)
//   PlainInstanced     the course's geometry as flat-coloured instanced draws, no sky, no shadows,
//                      no UI and no game frame: the cheapest picture of the same boxes
//   Lit3D              the same draws with the game's sky, sun shadows and lighting, still no UI
//                      and no game frame
//   GameFrame          the whole frame the player gets: world (physics, scripts, input, audio)
//                      + renderer (all 3D passes) + UI layout and draw, plus the swap; reports
//                      fps, its ratio to Lit3D (the 0.8 target) and to PlainInstanced, and the
//                      process's resident memory in MB (target <= 300)
//   GameFrameBesideLit3D  the game frame, the Lit3D picture and the flat picture interleaved
//                      frame by frame in one loop, so machine load hits all three alike; its
//                      ratio_vs_lit3d is the figure for the 0.8 target
//
// Each iteration ends with glFinish so the GPU's (llvmpipe's) work is inside the time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_draw_list.h"

namespace {

using namespace echo;
using namespace echo::game;

RunnerOptions CourseOptions() {
    RunnerOptions options;
    options.scene = "DevCourse";
    options.dataDir = (std::filesystem::temp_directory_path() / "echo_render_bench").string();
    options.inputFile = ECHO_SOURCE_DIR "/tests/runs/devcourse_finish.input";
    options.width = 1280;
    options.height = 720;
    return options;
}

// One session and window shared by the frame benchmarks (made on first use).
struct Course {
    std::unique_ptr<GameSession> session;
    std::unique_ptr<GameView> view;
};

Course& SharedCourse() {
    static Course course;
    if (!course.session) {
        auto session = GameSession::Start(CourseOptions(), SessionMode{true, true});
        if (!session) return course;
        course.session = std::move(*session);
        auto view = GameView::Open(CourseOptions(), course.session->GetWorld(), /*vsync=*/false);
        if (!view) {
            std::fprintf(stderr, "render_bench: %s\n", view.error().message.c_str());
            course.session.reset();
            return course;
        }
        course.view = std::move(*view);
        // Into the run a little, so the player moves and the HUD clock ticks.
        for (int k = 0; k < 60; ++k) course.session->Frame();
    }
    return course;
}

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

double plainFps = 0.0;
double litFps = 0.0;

void StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto session = GameSession::Start(CourseOptions(), SessionMode{true, true});
        if (!session) {
            state.SkipWithError("the course did not load");
            return;
        }
        const auto loaded = std::chrono::steady_clock::now();
        auto view = GameView::Open(CourseOptions(), (*session)->GetWorld(), false);
        if (!view) {
            state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen)");
            return;
        }
        const auto opened = std::chrono::steady_clock::now();
        (*session)->GetWorld().SetRenderer(nullptr);
        (*session)->Frame();
        const auto simulated = std::chrono::steady_clock::now();
        (*view)->Renderer().SetPasses(RenderPasses{true, true, true, true, false});
        (*view)->Renderer().Render((*session)->GetWorld());
        (*view)->GetWindow().Gl().glFinish();
        const auto drawn3d = std::chrono::steady_clock::now();
        UiDrawList list;
        BuildUiDrawList((*session)->GetWorld(), 1280, 720, list);
        const auto uiBuilt = std::chrono::steady_clock::now();
        (*view)->Renderer().SetPasses(RenderPasses{});
        (*view)->Renderer().Render((*session)->GetWorld());
        (*session)->GetWorld().SetRenderer(&(*view)->Renderer());
        (*view)->GetWindow().Present();
        (*view)->GetWindow().Gl().glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["seconds"] = seconds;
        state.counters["scene_s"] = std::chrono::duration<double>(loaded - start).count();
        state.counters["window_s"] = std::chrono::duration<double>(opened - loaded).count();
        state.counters["frame_s"] = std::chrono::duration<double>(simulated - opened).count();
        state.counters["first3d_s"] = std::chrono::duration<double>(drawn3d - simulated).count();
        state.counters["first_ui_layout_s"] = std::chrono::duration<double>(uiBuilt - drawn3d).count();
        view->reset();
        session->reset();
    }
}
BENCHMARK(StartToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawOnly(benchmark::State& state, const RenderPasses& passes) {
    Course& course = SharedCourse();
    if (!course.view) {
        state.SkipWithError("no course or no GL context");
        return;
    }
    GlRenderer& renderer = course.view->Renderer();
    renderer.SetPasses(passes);
    World& world = course.session->GetWorld();
    for (auto _ : state) {
        renderer.Render(world);
        course.view->GetWindow().Present();
        course.view->GetWindow().Gl().glFinish();
    }
    renderer.SetPasses(RenderPasses{});
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = static_cast<double>(renderer.Stats().drawCalls);
    state.counters["instances"] = static_cast<double>(renderer.Stats().instances);
}

void PlainInstanced(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    DrawOnly(state, RenderPasses{false, false, false, false, false});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) plainFps = static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(PlainInstanced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Lit3D(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    DrawOnly(state, RenderPasses{true, true, true, true, false});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0) litFps = static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(Lit3D)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Where the lit picture's time goes: the same without the sun's shadow map, and without the sky.
void LitNoShadows(benchmark::State& state) {
    DrawOnly(state, RenderPasses{true, false, true, true, false});
}
BENCHMARK(LitNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
void LitNoSky(benchmark::State& state) {
    DrawOnly(state, RenderPasses{false, true, true, true, false});
}
BENCHMARK(LitNoSky)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void GameFrame(benchmark::State& state) {
    Course& course = SharedCourse();
    if (!course.view) {
        state.SkipWithError("no course or no GL context");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        course.session->Frame();
        course.view->GetWindow().Present();
        course.view->GetWindow().Gl().glFinish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double fps = static_cast<double>(state.iterations()) / seconds;
    state.counters["fps"] = fps;
    if (plainFps > 0) state.counters["ratio_vs_plain"] = fps / plainFps;
    if (litFps > 0) state.counters["ratio_vs_lit3d"] = fps / litFps;
    state.counters["rss_mb"] = ResidentMegabytes();
    state.counters["draws"] = static_cast<double>(course.view->Renderer().Stats().drawCalls);
}
BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The game frame, the Lit3D picture and the flat picture interleaved frame by frame, so a busy
// machine slows all three alike: ratio_vs_lit3d is the one to read against the 0.8 target.
void GameFrameBesideLit3D(benchmark::State& state) {
    Course& course = SharedCourse();
    if (!course.view) {
        state.SkipWithError("no course or no GL context");
        return;
    }
    GlRenderer& renderer = course.view->Renderer();
    World& world = course.session->GetWorld();
    Window& window = course.view->GetWindow();
    using Clock = std::chrono::steady_clock;
    double gameSeconds = 0.0, litSeconds = 0.0, plainSeconds = 0.0;
    auto timed = [&](double& total, auto&& draw) {
        const auto start = Clock::now();
        draw();
        window.Present();
        window.Gl().glFinish();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        timed(gameSeconds, [&] { course.session->Frame(); });
        renderer.SetPasses(RenderPasses{true, true, true, true, false});
        timed(litSeconds, [&] { renderer.Render(world); });
        renderer.SetPasses(RenderPasses{false, false, false, false, false});
        timed(plainSeconds, [&] { renderer.Render(world); });
        renderer.SetPasses(RenderPasses{});
    }
    const auto n = static_cast<double>(state.iterations());
    if (n == 0 || gameSeconds <= 0) return;
    state.counters["game_fps"] = n / gameSeconds;
    state.counters["lit3d_fps"] = n / litSeconds;
    state.counters["plain_fps"] = n / plainSeconds;
    state.counters["ratio_vs_lit3d"] = litSeconds / gameSeconds;
    state.counters["ratio_vs_plain"] = plainSeconds / gameSeconds;
}
BENCHMARK(GameFrameBesideLit3D)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

// The game frame without the UI pass: what the HUD's layout and drawing add.
void GameFrameNoUi(benchmark::State& state) {
    Course& course = SharedCourse();
    if (!course.view) {
        state.SkipWithError("no course or no GL context");
        return;
    }
    course.view->Renderer().SetPasses(RenderPasses{true, true, true, true, false});
    for (auto _ : state) {
        course.session->Frame();
        course.view->GetWindow().Present();
        course.view->GetWindow().Gl().glFinish();
    }
    course.view->Renderer().SetPasses(RenderPasses{});
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(GameFrameNoUi)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
