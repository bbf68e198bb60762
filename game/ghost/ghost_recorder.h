#pragma once
// Records the local player's run as a ghost record: starts at the run's first input, samples the
// character's position and heading every 0.1 s, and when the run ends (death or finish) completes
// the record, writes it to the level's record file and uploads it through the GhostApi on the same
// object. The record carries the run's time in milliseconds from the level timer.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "game/record/ghost_data.h"
#include "game/record/ghost_pos.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/storage/settings.h"

namespace echo::game {

class GhostApi;
class TimeManager;

class GhostRecorder : public Component {
    ECHO_COMPONENT(GhostRecorder)

public:
    /// When false, every recorder disables itself when it starts.
    static const Setting<bool> upload_enabled;

    /// The record being filled, reused for every run in the scene.
    GhostData gd;
    /// The player character's root and its model root (the heading); found at start.
    Ref<Object> player;
    Ref<Object> modelRoot;
    /// Scratch sample, filled at every tick and copied into the list.
    GhostPos gp;
    /// True while no run is being sampled.
    bool paused = true;
    /// Full path of the level's record file.
    std::string filename;
    /// The recorder works only while true.
    bool cfgEnabled = true;
    /// The service client on the same object.
    Ref<GhostApi> ghostApi;
    /// Player positions when the run started and ended.
    glm::vec3 startPos{0.0f};
    glm::vec3 endPos{0.0f};
    /// Start-to-end distance in hundredths of a world unit.
    std::int32_t distance = 0;
    /// Names the record being made (32 hex digits): drawn when a run starts and again when it
    /// goes on after a continue, since the record uploaded at the death is already named.
    std::string runId;

    /// Begins a new run's record: a fresh sample list and start position.
    void StartNewRecording();
    /// Completes, writes and uploads the record; type is "success" or "fail", time in ms.
    Routine EndRecordingRoutine(std::int32_t time, std::string type);
    /// Takes one sample; called every 0.1 s.
    void RecordPos();

    /// The run's first input (added to the input manager's first-input list).
    void OnFirstInput();
    /// The player died: the run ends as "fail".
    void OnPlayerDied();
    /// The player reached the finish: the run ends as "success".
    void OnLevelSonuFinished();
    /// A continue from the checkpoint after a death: the same run records on from there.
    void OnCheckpointContinue();
    /// A checkpoint reached: its run time joins the record's splits.
    void OnCheckpointSaved();

    /// start-to-end distance × 100 in single precision, truncated (+inf gives INT32_MIN).
    static std::int32_t DistanceHundredths(const glm::vec3& from, const glm::vec3& to);

    void OnActivate() override;
    void OnDeactivate() override;
    void OnStart() override;

private:
    Routine FindPlayerRoutine();
    // The level timer's elapsed run time in milliseconds; 0 when it never started.
    std::int32_t RunTimeMillis() const;
    glm::vec3 PlayerPosition() const;

    Ref<TimeManager> timeManager_;
    SubscriptionId diedSubscription_ = 0;
    SubscriptionId finishedSubscription_ = 0;
    SubscriptionId continueSubscription_ = 0;
    SubscriptionId checkpointSubscription_ = 0;
    // The first tick after a continue fills the time spent on the death panel (see RecordPos).
    bool padAfterContinue_ = false;
};

}  // namespace echo::game
