#pragma once
// What every run of echorun sets up before its first frame, whatever shows it: folders, settings,
// preferences, audio, the world with its physics, scene folders, input and the first scene.

#include <memory>
#include <string>

#include "game/main/runner_options.h"
#include "platform/base/result.h"

namespace echo {
class AudioDevice;
class AudioFrameService;
class Clock;
class HttpClient;
class InputSystem;
class PhysicsWorld;
class PreferencesStore;
class ScopedCurrentPreferences;
class ScriptedInput;
class World;
}  // namespace echo

namespace echo::game {

class WorldPreferences;

class CameraReport;

/// How a session runs its clock and its sound.
struct SessionMode {
    /// Fixed frames of options.frameDt from a fixed instant (true) or the system clock (false).
    bool simulatedClock = true;
    /// The null audio device (true) or the sound card when there is one (false).
    bool silent = true;
    /// With the simulated clock: each frame first waits for network answers and background work
    /// (false in a page, which receives both only between frames).
    bool waitForOutsideWork = true;
};

/// One run's engine: made by Start, torn down in the right order by its destructor.
class GameSession {
public:
    /// Sets everything up and loads options.scene. A bad data folder, input file or scene logs one
    /// line "echorun: ..." and comes back as an error.
    static Result<std::unique_ptr<GameSession>> Start(const RunnerOptions& options, const SessionMode& mode);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// The world running the game.
    World& GetWorld() { return *world_; }
    /// The world's input hook (its source is the script, or none until the caller plugs one in).
    InputSystem& Input() { return *input_; }
    /// The scripted input, or nullptr without --input.
    ScriptedInput* Script() { return script_.get(); }
    /// Frames the run lasts from --frames, --seconds or the script's end (simulated clock).
    std::int64_t PlannedFrames() const;
    /// Runs one frame, logging the player's position when --trace-player asks for it.
    void Frame();
    /// The HTTP client of the game (the process default while the session lives).
    HttpClient& Http() { return *http_; }
    /// Runs frames while exchanges with the ghost service are still in flight (a simulated clock
    /// ends a run only after its uploads completed or timed out); bounded by maxFrames.
    void FinishNetwork(std::int64_t maxFrames = 20000);
    /// Lets exchanges still in flight (an upload sent as the window closed) end without running
    /// frames, for at most seconds of real time.
    void DrainNetwork(double seconds);
    /// Logs how long the run went and where the player ended, saves the preferences; the exit code.
    int Finish();

private:
    GameSession() = default;
    RunnerOptions options_;
    std::unique_ptr<ScriptedInput> script_;
    std::unique_ptr<PreferencesStore> preferences_;
    std::unique_ptr<ScopedCurrentPreferences> currentPreferences_;
    std::shared_ptr<AudioDevice> audio_;
    std::unique_ptr<AudioFrameService> audioService_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<HttpClient> http_;
    bool simulatedClock_ = true;
    std::unique_ptr<World> world_;
    std::unique_ptr<WorldPreferences> worldPreferences_;  // the store bound to the world; goes before it
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<CameraReport> cameraReport_;
    double nextTrace_ = 0.0;
    std::int64_t framesRun_ = 0;
};

}  // namespace echo::game
