#include "game/main/headless_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "game/game_components.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_frame_service.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/input/scripted_input.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/preferences_store.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"

namespace echo::game {

namespace {

// Finds the object at path in the loaded scenes (the active one first) and carries out a UI
// action on its button.
void PressByPath(World& world, UiPointerAction action, std::string_view path) {
    Object* target = nullptr;
    if (Scene* active = world.ActiveScene())
        target = active->FindByPath(path);
    for (Scene* scene : world.LoadedScenes()) {
        if (target)
            break;
        target = scene->FindByPath(path);
    }
    if (!target) {
        LogError("input script: no object at \"" + std::string(path) + "\" to press");
        return;
    }
    Button* button = target->GetComponent<Button>();
    if (!button) {
        LogError("input script: \"" + std::string(path) + "\" has no Button to press");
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

}  // namespace

int RunHeadless(const RunnerOptions& options) {
    RegisterGameComponents();

    AppFolders& folders = AppFolders::Current();
    if (!options.dataDir.empty())
        folders.SetPersistentDataPath(options.dataDir);
    if (auto made = folders.EnsurePersistentDataPath(); !made) {
        LogError("echorun: bad data folder: " + made.error().message);
        return kExitBadUsage;
    }

    if (auto loaded = SettingsStore::Current().LoadFile(SettingsStore::DefaultFilePath()); !loaded)
        LogWarning("echorun: settings file ignored: " + loaded.error().message);

    // The input script is read before anything runs so a bad file fails fast.
    std::unique_ptr<ScriptedInput> script;
    if (!options.inputFile.empty()) {
        auto parsed = LoadInputScript(options.inputFile);
        if (!parsed) {
            LogError("echorun: bad input file: " + parsed.error().message);
            return kExitBadUsage;
        }
        script = std::make_unique<ScriptedInput>(std::move(parsed.value()));
    }

    PreferencesStore preferences(PreferencesStore::DefaultFilePath());
    ScopedCurrentPreferences currentPreferences(preferences);

    std::shared_ptr<AudioDevice> audio = OpenAudioDevice(/*headless=*/true);
    SetCurrentAudioDevice(audio);
    // Made before the world, so it outlives the world that ticks it.
    AudioFrameService audioService(audio);
    if (AudioClipLibrary::Current().Folder().empty())
        AudioClipLibrary::Current().SetFolder(folders.StreamingAssetsPath() + "/sounds");

    // Fixed frames from a fixed instant: the same options and input give the same run.
    ManualClock clock(options.frameDt);
    World world(&clock);
    world.AddFrameService(&audioService);
    for (const std::string& dir : options.sceneDirs)
        world.AddSceneDirectory(dir);
    world.AddSceneDirectory(folders.ResourcesPath() + "/levels");
    world.AddSceneDirectory(folders.ResourcesPath() + "/scenes");

    InputSystem input(script.get());
    input.Attach(world);
    if (script) {
        script->SetUiHandler([&world](UiPointerAction action, std::string_view path) {
            PressByPath(world, action, path);
        });
    }

    auto scene = world.LoadScene(options.scene);
    if (!scene) {
        LogError("echorun: bad scene \"" + options.scene + "\": " + scene.error().message);
        SetCurrentAudioDevice(nullptr);
        return kExitBadUsage;
    }
    LogInfo("echorun: scene \"" + options.scene + "\" loaded");

    int64_t frames = 0;
    if (options.frames) {
        frames = *options.frames;
    } else {
        double seconds = options.seconds.value_or(kDefaultRunSeconds);
        // Without an explicit length the run lasts until the script's last event has been played.
        if (!options.seconds && script)
            seconds = std::max(seconds, script->EndTime() + options.frameDt);
        frames = static_cast<int64_t>(std::ceil(seconds / options.frameDt - 1e-9));
    }
    for (int64_t k = 0; k < frames; ++k)
        world.Frame();
    char gameTime[32];
    std::snprintf(gameTime, sizeof gameTime, "%.3f", world.GameTime());
    LogInfo("echorun: ran " + std::to_string(frames) + " frames, " + gameTime + " s of game time");

    int exitCode = kExitOk;
    if (auto saved = preferences.Save(); !saved) {
        LogError("echorun: preferences not saved: " + saved.error().message);
        exitCode = kExitSaveFailed;
    }
    SetCurrentAudioDevice(nullptr);
    return exitCode;
}

}  // namespace echo::game
