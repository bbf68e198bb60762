#include "game/main/windowed_runner.h"

#include <chrono>
#include <cstdio>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "game/main/headless_runner.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input_source.h"
#include "platform/storage/settings.h"

namespace echo::game {

namespace {

// Frames per second the window holds to when the driver gives no vsync, so the game does not spin
// a core drawing frames nobody sees; 0 or less leaves the frame rate free.
const Setting<int> kFrameCap{"frame_cap", 120};

}  // namespace

int RunWindowed(const RunnerOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    auto session = GameSession::Start(options, SessionMode{/*simulatedClock=*/false, /*silent=*/false});
    if (!session) return kExitBadUsage;
    World& world = (*session)->GetWorld();
    auto view = GameView::Open(options, world, /*vsync=*/true);
    if (!view) {
        LogError("echorun: cannot open the game's window: " + view.error().message);
        return kExitNoDisplay;
    }
    Window& window = (*view)->GetWindow();
    if (!window.Vsync()) {
        const int cap = kFrameCap.Get();
        window.SetTargetFrameRate(cap);
        LogInfo("echorun: no vsync; frames capped at " + std::to_string(cap) + " per second");
    }

    SdlInputSource devices(window.Size());
    devices.SetScreenDpi(window.DisplayDpi());
    // A script, when given, drives the player; the devices then only steer the window.
    if (!(*session)->Script()) (*session)->Input().SetSource(&devices);
    (*session)->Input().GetCursor().SetBackend(&window);

    bool firstFrame = true;
    for (std::int64_t frame = 0; !window.CloseRequested() && !ApplicationEndRequested(); ++frame) {
        if (options.frames && frame >= *options.frames) break;
        if (options.seconds && world.GameTime() >= *options.seconds) break;
        window.PumpEvents(&devices);
        const glm::ivec2 drawable = (*view)->SyncDrawableSize();
        devices.SetDrawableSize(drawable);
        // A script drives the input: the devices are not polled, so the picture's size is told here.
        if ((*session)->Script()) (*session)->Input().MutableState().SetScreenSize(drawable);
        (*session)->Frame();
        window.Present();
        if (firstFrame) {
            firstFrame = false;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            char text[64];
            std::snprintf(text, sizeof text, "%.3f", seconds);
            LogInfo(std::string("echorun: first frame on screen after ") + text + " s");
        }
    }
    (*session)->Input().GetCursor().SetBackend(nullptr);
    (*session)->Input().SetSource((*session)->Script());
    view->reset();
    // A run uploaded just before the window closed still reaches the service.
    (*session)->DrainNetwork(5.0);
    return (*session)->Finish();
}

}  // namespace echo::game
