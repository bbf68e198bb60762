#include "game/ghost/ghost_recorder.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "game/ghost/ghost_api.h"
#include "game/ghost/personal_best.h"
#include "game/ghost/upload_outbox.h"
#include "game/input/input_manager.h"
#include "game/level/level_sonu.h"
#include "game/level/level_version.h"
#include "game/level/player_anim.h"
#include "game/level/player_game.h"
#include "game/level/raycast_check.h"
#include "game/level/time_manager.h"
#include "game/record/ghost_record_file.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/preferences_store.h"
#include "platform/work/work_handle.h"

namespace echo::game {

ECHO_REFLECT(GhostRecorder, ECHO_FIELD(paused), ECHO_FIELD(filename), ECHO_FIELD(cfgEnabled), ECHO_FIELD(distance),
             ECHO_METHOD(StartNewRecording), ECHO_METHOD(RecordPos), ECHO_METHOD(OnFirstInput),
             ECHO_METHOD(OnPlayerDied), ECHO_METHOD(OnLevelSonuFinished), ECHO_METHOD(OnCheckpointContinue))

const Setting<bool> GhostRecorder::upload_enabled{"upload_enabled", true};

// From (0,0,0) to (3,0,4) the length is 5, giving 500; a length of 1.239 gives 123. Infinity is
// tested first because it would also pass the upper limit test, and NaN is caught because it fails
// every comparison and would reach the cast, where the result is undefined. As a float the limit
// rounds up to 2147483648, so the values that get past it fit in 32 bits.
std::int32_t GhostRecorder::DistanceHundredths(const glm::vec3& from, const glm::vec3& to) {
    const float hundredths = glm::length(to - from) * 100.0f;
    if (hundredths == std::numeric_limits<float>::infinity()) return std::numeric_limits<std::int32_t>::min();
    if (std::isnan(hundredths)) return 0;
    if (hundredths >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(hundredths);
}

void GhostRecorder::OnActivate() {
    Ref<GhostRecorder> self(this);
    diedSubscription_ = PlayerGame::OnPlayerDied().Subscribe([self] {
        if (GhostRecorder* recorder = self.Get()) recorder->OnPlayerDied();
    });
    finishedSubscription_ = LevelSonu::OnLevelFinished().Subscribe([self] {
        if (GhostRecorder* recorder = self.Get()) recorder->OnLevelSonuFinished();
    });
    continueSubscription_ = PlayerGame::OnPlayerCheckpointContinue().Subscribe([self] {
        if (GhostRecorder* recorder = self.Get()) recorder->OnCheckpointContinue();
    });
    checkpointSubscription_ = RaycastCheck::OnCheckpointSaved().Subscribe([self](const glm::vec3&) {
        if (GhostRecorder* recorder = self.Get()) recorder->OnCheckpointSaved();
    });
}

void GhostRecorder::OnDeactivate() {
    PlayerGame::OnPlayerDied().Unsubscribe(diedSubscription_);
    LevelSonu::OnLevelFinished().Unsubscribe(finishedSubscription_);
    PlayerGame::OnPlayerCheckpointContinue().Unsubscribe(continueSubscription_);
    RaycastCheck::OnCheckpointSaved().Unsubscribe(checkpointSubscription_);
    diedSubscription_ = finishedSubscription_ = continueSubscription_ = checkpointSubscription_ = 0;
}

void GhostRecorder::OnStart() {
    ghostApi = Ref<GhostApi>(GetComponent<GhostApi>());
    if (!ghostApi) LogWarning("GhostRecorder: no GhostApi on " + GetObject().Name() + "; runs are not uploaded");
    if (const Scene* level = GetWorld().ActiveScene(); level && ghostApi) {
        ghostApi->levelVersion = LevelVersion(*level);
        LogInfo("GhostRecorder: level " + level->Name() + " version " + ghostApi->levelVersion);
    }
    if (!upload_enabled.Get()) {
        LogWarning("Ghost recorder disabled: cfg.upload_enabled false");
        cfgEnabled = false;
        return;
    }
    // Runs that found no service last time go out first.
    if (GhostApi* api = ghostApi.Get()) StartRoutine(api->ResendOutboxRoutine());
    World& world = GetWorld();
    const Scene* active = world.ActiveScene();
    gd.mapname = gd.mapid = active ? active->Name() : std::string();
    gd.nick = PreferencesOf(GetWorld()).GetString(kPlayerNickKey);
    gd.type = "-";
    paused = true;
    CallEvery(&GhostRecorder::RecordPos, 0.1, 0.1);
    timeManager_ = Ref<TimeManager>(world.Find<TimeManager>());

    const std::string dataPath = AppFolders::Current().PersistentDataPath();
    if (auto made = GhostRecordFile::EnsureFolder(dataPath); !made.ok()) LogError(made.error().message);
    auto path = GhostRecordFile::PathFor(dataPath, gd.mapid);
    if (path.ok()) {
        filename = *path;
    } else {
        // A scene name that cannot name a file inside the record folder: record, but keep nothing.
        LogError(path.error().message);
        cfgEnabled = false;
    }
    StartRoutine(FindPlayerRoutine());
}

Routine GhostRecorder::FindPlayerRoutine() {
    // The player may not exist yet when this component starts, so the search repeats once per
    // frame. The first-input listener is added after it succeeds, so a run begun by that input has
    // a player to take its start position from.
    PlayerGame* found = nullptr;
    while (!(found = GetWorld().Find<PlayerGame>())) co_await NextFrame();
    player = Ref<Object>(&found->GetObject());
    // Without a PlayerAnim, modelRoot stays empty and RecordPos takes the heading from the
    // player's root.
    if (const PlayerAnim* anim = found->GetComponent<PlayerAnim>()) modelRoot = anim->modelRoot;
    LogInfo("PlayerGame bulundu, ghostrecorder");
    if (InputManager* input = GetWorld().Find<InputManager>()) {
        Ref<GhostRecorder> self(this);
        input->OnFirstInput.AddListener([self] {
            if (GhostRecorder* recorder = self.Get()) recorder->OnFirstInput();
        });
    } else {
        LogWarning("input manager not found for GhostRecorder");
    }
}

// Gives the origin when there is no player object, so the start and end positions always have a
// value.
glm::vec3 GhostRecorder::PlayerPosition() const {
    const Object* body = player.Get();
    return body ? body->GetTransform().WorldPosition() : glm::vec3(0.0f);
}

void GhostRecorder::OnFirstInput() {
    LogInfo("GhostRecorder OnFirstInput");
    StartNewRecording();
}

void GhostRecorder::StartNewRecording() {
    LogInfo("StartNewRecording");
    if (!cfgEnabled) return;
    gd.moves.clear();
    gd.splits.clear();
    gd.type = "-";
    padAfterContinue_ = false;
    runId = UploadOutbox::NewRunId();
    startPos = PlayerPosition();
    paused = false;
}

void GhostRecorder::OnCheckpointContinue() {
    // Only a run that ended at a death goes on; a finished or never started one stays as it is.
    if (!cfgEnabled || gd.type != "fail" || gd.moves.empty()) return;
    LogInfo("GhostRecorder continues the run from the checkpoint");
    gd.type = "-";
    runId = UploadOutbox::NewRunId();
    padAfterContinue_ = true;
    paused = false;
}

void GhostRecorder::OnCheckpointSaved() {
    if (paused || !cfgEnabled) return;
    gd.splits.push_back(RunTimeMillis());
}

void GhostRecorder::RecordPos() {
    if (paused || !cfgEnabled) return;
    const Object* body = player.Get();
    if (!body) return;
    if (padAfterContinue_) {
        // The clock ran on while the death panel was open and the player stood where they fell:
        // that stretch holds the last sample, so samples stay 0.1 s apart in run time and the
        // jump to the checkpoint comes where the continue was.
        padAfterContinue_ = false;
        const std::size_t due = static_cast<std::size_t>(RunTimeMillis() / 100);
        const GhostPos held = gd.moves.back();
        while (gd.moves.size() + 1 < due) gd.moves.push_back(held);
    }
    const glm::vec3 p = body->GetTransform().WorldPosition();
    const Object* model = modelRoot.Get();
    const glm::quat q = (model ? model : body)->GetTransform().WorldRotation();
    gp.SetData(p.x, p.y, p.z, q.y, q.w);
    gd.moves.push_back(gp.ShallowCopy());
    gd.len = static_cast<std::int32_t>(gd.moves.size());
}

// Fractions of a millisecond are cut, so 83.4567 seconds gives 83456. A missing or unstarted timer
// and a negative difference give 0, and times beyond the 32-bit range, about 24.8 days, are held
// at the maximum.
std::int32_t GhostRecorder::RunTimeMillis() const {
    const TimeManager* timer = timeManager_.Get();
    if (!timer || timer->dt_start == 0) return 0;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(timer->Diff()).count();
    if (millis <= 0) return 0;
    return millis > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(millis);
}

void GhostRecorder::OnPlayerDied() {
    LogInfo("GhostRecorder PlayerDied");
    // The run time is read while the event is handled, so later file and network work cannot add
    // to it.
    StartRoutine(EndRecordingRoutine(RunTimeMillis(), "fail"));
}

void GhostRecorder::OnLevelSonuFinished() {
    LogInfo("GhostRecorder OnLevelSonuFinished");
    StartRoutine(EndRecordingRoutine(RunTimeMillis(), "success"));
}

Routine GhostRecorder::EndRecordingRoutine(std::int32_t time, std::string type) {
    LogInfo("EndRecording");
    if (!cfgEnabled) co_return;
    endPos = PlayerPosition();
    // A finish closes the path where the finish caught the player, not up to 0.1 s short of it.
    if (type == "success" && !paused) RecordPos();
    paused = true;
    distance = DistanceHundredths(startPos, endPos);
    const PreferencesStore& prefs = PreferencesOf(GetWorld());
    gd.nick = prefs.GetString(kPlayerNickKey, "_nick_");
    gd.time = time;
    gd.type = type;
    gd.flag = prefs.GetString(kSelectedFlagKey, "goFlag");
    gd.distance = distance;
    // The run as it ended: a retry may start the next recording before this one is sent.
    const GhostData record = gd;
    const std::string path = filename, id = runId;
    // The file work of a run's end is spread out so that frame costs no more than any other: the
    // record is written in the background, the personal best and the golds in the next frames.
    WorkHandle<std::string> written = RunInBackground<std::string>([path, record] {
        auto done = GhostRecordFile::Write(path, record);
        return done.ok() ? std::string() : done.error().message;
    });
    co_await Until([&written] { return written.Done(); });
    if (!written.Ok() || !written.Result().empty()) {
        // Without the file there is nothing to send: the upload carries the file's own text.
        LogError(written.Ok() ? written.Result() : written.Error());
        co_return;
    }
    if (type == "success") {
        const std::string dataPath = AppFolders::Current().PersistentDataPath();
        co_await NextFrame();
        PersonalBest::Offer(dataPath, record);
        co_await NextFrame();
        PersonalBest::OfferGolds(dataPath, record);
    }
    LogInfo("EndRecording");
    LogInfo("gd.moves.count: " + std::to_string(record.moves.size()));
    GhostApi* api = ghostApi.Get();
    if (!api) co_return;
    bool sent = false;
    co_await api->SendRecordingRoutine(
        record, path,
        [&sent](const ResultGhostUpload* answer, const std::string& error) {
            sent = answer != nullptr;
            LogInfo("SendRecording complete");
            LogInfo("ghost sent: " + error);
        },
        id);
    // The service is there again: what waited for it goes now.
    if (sent && type == "success") co_await api->ResendOutboxRoutine();
}

}  // namespace echo::game
