#include "game/main/windowed_runner.h"

#include <chrono>
#include <cstdio>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "game/main/headless_runner.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input_source.h"

namespace echo::game {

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

    SdlInputSource devices(window.Size());
    devices.SetScreenDpi(window.DisplayDpi());
    // A script, when given, drives the player; the devices then only steer the window.
    if (!(*session)->Script()) (*session)->Input().SetSource(&devices);
    (*session)->Input().GetCursor().SetBackend(&window);

    bool firstFrame = true;
    for (std::int64_t frame = 0; !window.CloseRequested(); ++frame) {
        if (options.frames && frame >= *options.frames) break;
        if (options.seconds && world.GameTime() >= *options.seconds) break;
        window.PumpEvents(&devices);
        devices.SetDrawableSize((*view)->SyncDrawableSize());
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
    return (*session)->Finish();
}

}  // namespace echo::game
