// One frame of DevCourse, headless (no renderer, null audio), with the "Game" scene and N ghosts
// copied from the ghost template, each replaying a recorded run of the course from its own point:
// the 0.1 s ticks, the glide, the probe's ray every physics step, the animation graph posing both
// bodies' bones, the nickname and the flag. Frames are 0.016 s; N = 0, 8, 64, 256, 1,000.
// Reports CPU time per frame (the frame loop runs on one thread).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "bench/long_ghost_run.h"
#include "game/game_components.h"
#include "game/ghost/ghost_player.h"
#include "game/record/ghost_data.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/app_folders.h"

namespace {

using namespace echo;
using namespace echo::game;

const std::string kAssets = ECHO_SOURCE_DIR "/assets";

struct Course {
    ManualClock clock{0.016};
    std::unique_ptr<World> world;
    PhysicsWorld physics;

    explicit Course(int ghosts) {
        RegisterGameComponents();
        SetLogToStderr(false);
        AppFolders::Current().SetResourcesPath(kAssets);
        SetCurrentAudioDevice(OpenAudioDevice(/*headless=*/true));
        world = std::make_unique<World>(&clock);
        physics.Attach(*world);
        AddGameSceneDirectories(*world, kAssets);
        (void)world->LoadScene("DevCourse");
        for (int k = 0; k < 3; ++k) world->Frame();
        Result<Object*> templ = LoadTemplateFile(*world, "templates/ghost.json");
        const GhostData run = echo::bench::LongGhostRun();
        for (int i = 0; i < ghosts && templ.ok(); ++i) {
            Object* copy = world->Instantiate(*templ.value());
            // Spread along the record so the ghosts run, jump and swim at different places.
            copy->GetComponent<GhostPlayer>()->PlayGhost(run, (i * 37) % std::max(1, run.len / 10));
            copy->SetActive(true);
        }
        // Past the first ticks: every ghost has a target and its pose is bound.
        for (int k = 0; k < 30; ++k) world->Frame();
    }
    ~Course() {
        physics.Detach();
        world.reset();
        SetCurrentAudioDevice(nullptr);
        SetLogToStderr(true);
    }
};

void BM_GhostFrame(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    for (auto _ : state) course.world->Frame();
    state.counters["ghosts"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GhostFrame)
    ->Arg(0)
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
