#include "game/main/game_session.h"
#include "game/main/camera_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "game/consent/pre_init_scene.h"
#include "game/game_components.h"
#include "game/ghost/race_opponents.h"
#include "game/main/headless_runner.h"
#include "game/shared/level_list.h"
#include "game/shared/world_preferences.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_frame_service.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/preferences_store.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/toggle.h"
#include "platform/work/work_pool.h"

namespace echo::game {

namespace {

// Finds the object at path in the loaded scenes (the active one first) and carries out a UI
// action on its button.
void PressByPath(World& world, UiPointerAction action, std::string_view path) {
    Object* target = nullptr;
    if (Scene* active = world.ActiveScene()) target = active->FindByPath(path);
    for (Scene* scene : world.LoadedScenes()) {
        if (target) break;
        target = scene->FindByPath(path);
    }
    if (!target) {
        LogError("input script: no object at \"" + std::string(path) + "\" to press");
        return;
    }
    Button* button = target->GetComponent<Button>();
    // A switch (the privacy acceptance) is pressed the way a tap flips it.
    if (Toggle* toggle = target->GetComponent<Toggle>(); toggle && !button) {
        if (action == UiPointerAction::Press) toggle->Click();
        return;
    }
    if (!button) {
        LogError("input script: \"" + std::string(path) + "\" has no Button or Toggle to press");
        return;
    }
    switch (action) {
        case UiPointerAction::Press:
            button->PointerDown();
            button->PointerUp();
            button->Click();
            break;
        case UiPointerAction::Down:
            button->PointerDown();
            break;
        case UiPointerAction::Up:
            button->PointerUp();
            break;
    }
}

// The player's root (tag "Player") among the active objects, or nullptr.
const Object* FindPlayer(const World& world) {
    return world.FindWithTag("Player");
}

std::string Vec3Text(const char* format, const glm::vec3& v) {
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

}  // namespace

std::string SceneSummaryLine(const World& world) {
    const Scene* active = world.ActiveScene();
    std::string line = "echorun: active scene " + (active ? active->Name() : std::string("(none)")) + "; loaded";
    const char* separator = " ";
    for (const Scene* scene : world.LoadedScenes()) {
        // The holder of objects kept across loads is the engine's, not a scene the game loaded.
        if (scene->Name() == kKeptAcrossLoadsScene) continue;
        line += separator + scene->Name();
        separator = ", ";
    }
    return line;
}

std::string PlayerPositionLine(const glm::vec3& position) {
    return "echorun: player final position " + Vec3Text("(%.3f, %.3f, %.3f)", position) + " exact " +
           Vec3Text("(%a, %a, %a)", position);
}

Result<std::unique_ptr<GameSession>> GameSession::Start(const RunnerOptions& options, const SessionMode& mode) {
    RegisterGameComponents();
    std::unique_ptr<GameSession> s(new GameSession());
    s->options_ = options;
    RaceOpponents::SetRaceMode(options.race);

    AppFolders& folders = AppFolders::Current();
    if (!options.dataDir.empty()) folders.SetPersistentDataPath(options.dataDir);
    if (auto made = folders.EnsurePersistentDataPath(); !made) {
        LogError("echorun: bad data folder: " + made.error().message);
        return Error{"bad data folder"};
    }

    if (auto loaded = SettingsStore::Current().LoadFile(SettingsStore::DefaultFilePath()); !loaded)
        LogWarning("echorun: settings file ignored: " + loaded.error().message);
    if (!options.levelList.empty()) SettingsStore::Current().Set(kLevelListFileSetting.Name(), options.levelList);

    // The input script is read before anything runs so a bad file fails fast.
    if (!options.inputFile.empty()) {
        auto parsed = LoadInputScript(options.inputFile);
        if (!parsed) {
            LogError("echorun: bad input file: " + parsed.error().message);
            return Error{"bad input file"};
        }
        s->script_ = std::make_unique<ScriptedInput>(std::move(parsed.value()));
    }

    s->preferences_ = std::make_unique<PreferencesStore>(PreferencesStore::DefaultFilePath());
    s->currentPreferences_ = std::make_unique<ScopedCurrentPreferences>(*s->preferences_);

    s->audio_ = OpenAudioDevice(mode.silent);
    SetCurrentAudioDevice(s->audio_);
    // Made before the world, so it outlives the world that ticks it.
    s->audioService_ = std::make_unique<AudioFrameService>(s->audio_);
    if (AudioClipLibrary::Current().Folder().empty())
        AudioClipLibrary::Current().SetFolder(folders.StreamingAssetsPath() + "/sounds");

    // Fixed frames from a fixed instant: the same options and input give the same run.
    if (mode.simulatedClock)
        s->clock_ = std::make_unique<ManualClock>(options.frameDt);
    else
        s->clock_ = std::make_unique<SystemClock>();
    s->simulatedClock_ = mode.simulatedClock && mode.waitForOutsideWork;
    // A simulated run draws the same random numbers every time (the ghosts picked, their starts,
    // nicknames and flags), so the same options and input give the same run.
    if (mode.simulatedClock) SeedSharedRandom(options.seed);
    // Made before the world, so it outlives the requests that routines in the world hold.
    s->http_ = std::make_unique<HttpClient>();
    HttpClient::SetDefault(s->http_.get());
    s->world_ = std::make_unique<World>(s->clock_.get());
    s->worldPreferences_ = std::make_unique<WorldPreferences>(*s->world_, *s->preferences_);
    World& world = *s->world_;
    world.AddFrameService(s->audioService_.get());
    world.AddFrameService(s->http_.get());
    // Made after the world, so it detaches before the world unloads its scenes.
    s->physics_ = std::make_unique<PhysicsWorld>();
    s->physics_->Attach(world);
    for (const std::string& dir : options.sceneDirs) world.AddSceneDirectory(dir);
    AddGameSceneDirectories(world, folders.ResourcesPath());

    s->input_ = std::make_unique<InputSystem>(s->script_.get());
    s->input_->Attach(world);
    // The UI lays out for the run's screen, so a script's touches land where that screen shows
    // the buttons; a window reports its own size from its first frame on.
    s->input_->MutableState().SetScreenSize({options.width, options.height});
    if (s->script_) {
        s->script_->SetUiHandler(
            [&world](UiPointerAction action, std::string_view path) { PressByPath(world, action, path); });
    }

    // Before the first scene, as the application's first step: the engine's analytics go off.
    PreInitScene::InitStepOne();
    auto scene = world.LoadScene(options.scene);
    if (!scene) {
        LogError("echorun: bad scene \"" + options.scene + "\": " + scene.error().message);
        return Error{"bad scene"};
    }
    LogInfo("echorun: scene \"" + options.scene + "\" loaded");
    if (options.cameraReport) s->cameraReport_ = std::make_unique<CameraReport>(options.width, options.height);
    return s;
}

GameSession::~GameSession() {
    SetCurrentAudioDevice(nullptr);
    input_.reset();
    physics_.reset();
    world_.reset();
    HttpClient::SetDefault(nullptr);
    http_.reset();
}

std::int64_t GameSession::PlannedFrames() const {
    if (options_.frames) return *options_.frames;
    double seconds = options_.seconds.value_or(kDefaultRunSeconds);
    // Without an explicit length the run lasts until the script's last event has been played.
    if (!options_.seconds && script_) seconds = std::max(seconds, script_->EndTime() + options_.frameDt);
    return static_cast<std::int64_t>(std::ceil(seconds / options_.frameDt - 1e-9));
}

namespace {

// On a simulated clock a frame takes no real time while an exchange takes real milliseconds: each
// frame first waits for the exchanges and background file work in flight, so every exchange ends
// in the frame after it started and a run comes out the same on any machine. The requests'
// time-outs bound the wait.
void WaitForOutsideWork(HttpClient& http) {
    while (http.ActiveCount() > 0) {
        http.WaitForActivity(100);
        http.Poll();
    }
    WorkPool::Shared().WaitIdle();
}

}  // namespace

void GameSession::Frame() {
    World& world = *world_;
    if (simulatedClock_) WaitForOutsideWork(*http_);
    world.Frame();
    ++framesRun_;
    if (cameraReport_) cameraReport_->AfterFrame(world);
    if (options_.tracePlayer && world.GameTime() + 1e-9 >= nextTrace_) {
        nextTrace_ += *options_.tracePlayer;
        if (const Object* player = FindPlayer(world)) {
            char at[32];
            std::snprintf(at, sizeof at, "t=%.3f", world.GameTime());
            LogInfo(std::string("echorun: ") + at + " player " +
                    Vec3Text("(%.3f, %.3f, %.3f)", player->GetTransform().WorldPosition()));
        }
    }
}

void GameSession::FinishNetwork(std::int64_t maxFrames) {
    std::int64_t extra = 0;
    while (http_->ActiveCount() > 0 && extra < maxFrames) {
        Frame();
        ++extra;
    }
    if (extra > 0) LogInfo("echorun: " + std::to_string(extra) + " more frames for the ghost service");
}

void GameSession::DrainNetwork(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (http_->ActiveCount() > 0 && std::chrono::steady_clock::now() < until) {
        http_->WaitForActivity(100);
        http_->Poll();
    }
}

int GameSession::Finish() {
    World& world = *world_;
    char gameTime[32];
    std::snprintf(gameTime, sizeof gameTime, "%.3f", world.GameTime());
    LogInfo("echorun: ran " + std::to_string(framesRun_) + " frames, " + gameTime + " s of game time");
    LogInfo(SceneSummaryLine(world));
    if (const Object* player = FindPlayer(world))
        LogInfo(PlayerPositionLine(player->GetTransform().WorldPosition()));
    else
        LogInfo("echorun: no player in the scene at the end");
    if (RaceOpponents::RaceMode())
        if (const RaceOpponents* race = world.Find<RaceOpponents>()) LogInfo(race->ClosingLine());
    if (cameraReport_) {
        const std::string line = cameraReport_->Line();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        LogInfo(line);
    }

    int exitCode = kExitOk;
    if (auto saved = preferences_->Save(); !saved) {
        LogError("echorun: preferences not saved: " + saved.error().message);
        exitCode = kExitSaveFailed;
    }
    return exitCode;
}

}  // namespace echo::game
