#include "game/main/web_runner.h"

#include "game/main/headless_runner.h"

#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/input/sdl_input_source.h"
#include "platform/ui/ui_layout.h"

namespace echo::game {

namespace {

// What lives from the start of the page to its end; the browser calls Frame on it.
struct WebGame {
    std::unique_ptr<GameSession> session;
    std::unique_ptr<GameView> view;
    std::unique_ptr<SdlInputSource> devices;
    std::chrono::steady_clock::time_point started;
    bool firstFrame = true;
    // The page's automation may hold the frames once the game time reaches this (< 0: never).
    double holdAt = -1.0;
    bool holdOnSceneChange = false;  // hold at the first frame of the next active scene
    const Scene* scene = nullptr;    // the active scene, and the game time it became active
    double sceneSince = 0.0;
};

// Tells the page that the game has ended (account deletion): it saves the data folder and says so.
// clang-format off
EM_JS(void, TellPageGameEnded, (int code), {
    if (typeof Module.onGameEnded === "function") Module.onGameEnded(code);
});
// clang-format on

WebGame* gGame = nullptr;  // the page's game, for the automation hook below

void Frame(void* data) {
    WebGame& game = *static_cast<WebGame*>(data);
    if (game.holdAt >= 0.0 && game.session->GetWorld().GameTime() + 1e-6 >= game.holdAt) return;
    Window& window = game.view->GetWindow();
    window.PumpEvents(game.devices.get());
    game.devices->SetDrawableSize(game.view->SyncDrawableSize());
    game.session->Frame();
    window.Present();
    World& world = game.session->GetWorld();
    if (world.ActiveScene() != game.scene) {
        game.scene = world.ActiveScene();
        game.sceneSince = world.GameTime();
        if (game.holdOnSceneChange) {
            game.holdOnSceneChange = false;
            game.holdAt = game.sceneSince;
        }
    }
    if (game.firstFrame) {
        game.firstFrame = false;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - game.started).count();
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", seconds);
        LogInfo(std::string("echorun: first frame on screen after ") + text + " s");
    }
    if (ApplicationEndRequested()) {
        emscripten_cancel_main_loop();
        game.session->Input().GetCursor().SetBackend(nullptr);
        const int code = game.session->Finish();
        TellPageGameEnded(code);
    }
}

}  // namespace

int RunWeb(const RunnerOptions& options) {
    // Lives as long as the page: the browser keeps calling Frame after main has returned.
    auto* game = new WebGame();
    gGame = game;
    game->started = std::chrono::steady_clock::now();
    // --frame-dt steps every frame by that much game time, as a headless run does, so a scripted
    // or automated run plays out the same way; otherwise frames follow the system clock.
    auto session = GameSession::Start(options, SessionMode{/*simulatedClock=*/options.frameDtGiven, /*silent=*/false,
                                                           /*waitForOutsideWork=*/false});
    if (!session) return kExitBadUsage;
    game->session = std::move(*session);
    World& world = game->session->GetWorld();
    auto view = GameView::Open(options, world, /*vsync=*/true);
    if (!view) {
        LogError("echorun: cannot open the game's canvas: " + view.error().message);
        return kExitNoDisplay;
    }
    game->view = std::move(*view);
    Window& window = game->view->GetWindow();
    game->devices = std::make_unique<SdlInputSource>(window.Size());
    game->devices->SetScreenDpi(window.DisplayDpi());
    if (!game->session->Script()) game->session->Input().SetSource(game->devices.get());
    game->session->Input().GetCursor().SetBackend(&window);
    // Frames come from the browser's animation frames (fps 0); main returns and the page goes on.
    emscripten_set_main_loop_arg(&Frame, game, 0, /*simulate_infinite_loop=*/0);
    return kExitOk;
}

}  // namespace echo::game

/// For the page's automation (the browser tests): where the UI object at path ("Canvas/A/B", in
/// the loaded scenes, the active one first) is on screen this frame, as "x y w h" in drawable
/// pixels, or "" when it is not laid out. The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* echorun_ui_rect(const char* path) {
    using namespace echo;
    static std::string text;
    text.clear();
    if (!game::gGame || !path) return text.c_str();
    World& world = game::gGame->session->GetWorld();
    Object* target = nullptr;
    if (Scene* active = world.ActiveScene()) target = active->FindByPath(path);
    for (Scene* scene : world.LoadedScenes()) {
        if (target) break;
        target = scene->FindByPath(path);
    }
    if (!target) return text.c_str();
    const glm::ivec2 size = game::gGame->view->GetWindow().DrawableSize();
    UiLayout layout;
    LayoutUi(world, size.x, size.y, layout);
    if (const UiNode* node = layout.Find(target)) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.1f %.1f %.1f %.1f", node->rect.x, node->rect.y, node->rect.w,
                      node->rect.h);
        text = buffer;
    }
    return text.c_str();
}

/// For the page's automation: the game time in seconds (0 before the game started).
extern "C" EMSCRIPTEN_KEEPALIVE double echorun_game_time() {
    return echo::game::gGame && echo::game::gGame->session ? echo::game::gGame->session->GetWorld().GameTime() : 0.0;
}

/// For the page's automation: frames stop running once the game time reaches seconds, until the
/// next call; a negative value lets them run on.
extern "C" EMSCRIPTEN_KEEPALIVE void echorun_hold_at(double seconds) {
    if (echo::game::gGame) echo::game::gGame->holdAt = seconds;
}

/// For the page's automation: frames hold at the first frame of the next scene made active (release
/// them with echorun_hold_at).
extern "C" EMSCRIPTEN_KEEPALIVE void echorun_hold_on_next_scene() {
    if (echo::game::gGame) echo::game::gGame->holdOnSceneChange = true;
}

/// For the page's automation: the game time at which the active scene became active.
extern "C" EMSCRIPTEN_KEEPALIVE double echorun_active_scene_since() {
    return echo::game::gGame ? echo::game::gGame->sceneSince : 0.0;
}

namespace {

// The player's position this frame (the object tagged "Player"), or the origin without one.
glm::vec3 PlayerPosition() {
    if (!echo::game::gGame) return glm::vec3(0.0f);
    const echo::Object* player = echo::game::gGame->session->GetWorld().FindWithTag("Player");
    return player ? player->GetTransform().WorldPosition() : glm::vec3(0.0f);
}

}  // namespace

/// For the page's automation: the player's height (y) this frame.
extern "C" EMSCRIPTEN_KEEPALIVE double echorun_player_y() {
    return PlayerPosition().y;
}
/// For the page's automation: how far along z the player is this frame.
extern "C" EMSCRIPTEN_KEEPALIVE double echorun_player_z() {
    return PlayerPosition().z;
}

#else

namespace echo::game {

int RunWeb(const RunnerOptions& options) {
    (void)options;
    return kExitBadUsage;
}

}  // namespace echo::game

#endif
