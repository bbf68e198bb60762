#include "game/level/game_manager.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/input/input_manager.h"
#include "game/level/gui_manager.h"
#include "game/level/level_sonu.h"
#include "game/level/player_anim.h"
#include "game/level/player_game.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "game/level/time_text.h"
#include "game/shared/gen_avatar.h"
#include "game/shared/level_list.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/char_conv.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(GameManager, ECHO_FIELD(levelList), ECHO_FIELD(inputManager), ECHO_FIELD(genAvatar),
             ECHO_FIELD(guiManager), ECHO_METHOD(On_LevelFinished), ECHO_METHOD(CallFinishCanvas))

namespace {

// A float the way the records are logged: the shortest text that reads back to the same value.
std::string FloatText(float value) {
    char buffer[64];
    const auto written = echo::ToChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// d in the standard duration text form "[-][d.]hh:mm:ss.fffffff" (seven fraction digits).
std::string DurationText(TickDuration d) {
    int64_t ticks = d.count();
    std::string text;
    if (ticks < 0) {
        text = "-";
        // Made positive first, since the remainders of a negative count would be negative and put
        // signs inside the fields.
        ticks = -ticks;
    }
    // Ten million ticks make a second, hence seven fraction digits: 754,500,000 ticks are 75 s and
    // 4,500,000 ticks, written "00:01:15.4500000".
    constexpr int64_t kPerSecond = 10'000'000;
    const int64_t fraction = ticks % kPerSecond;
    int64_t seconds = ticks / kPerSecond;
    const int64_t days = seconds / 86400;
    seconds %= 86400;
    char buffer[64];
    // Days appear only when there are some: 90,000 seconds give "1.01:00:00.0000000".
    if (days > 0) {
        std::snprintf(buffer, sizeof buffer, "%lld.", static_cast<long long>(days));
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%07lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                  static_cast<long long>(fraction));
    return text + buffer;
}

}  // namespace

Event<>& GameManager::OnLevelWinCounted() {
    static Event<> event;
    return event;
}

void GameManager::OnActivate() {
    // The handler captures this, so the subscription must end before the component does;
    // OnDeactivate resets it.
    finishedSubscription_ = ScopedSubscription(LevelSonu::OnLevelFinished(), [this] { On_LevelFinished(); });
}

void GameManager::OnDeactivate() {
    finishedSubscription_.Reset();
}

void GameManager::SaveLevelCompleted() {
    PreferencesStore& prefs = PreferencesOf(GetWorld());
    prefs.SetInt(kGameWinKey, prefs.GetInt(kGameWinKey, 0) + 1);
    (void)prefs.Save();
}

void GameManager::On_LevelFinished() {
    World& world = GetWorld();
    PreferencesStore& prefs = PreferencesOf(GetWorld());
    const Scene* active = world.ActiveScene();
    const std::string scene = active ? active->Name() : std::string();

    if (!guiManager) guiManager = Ref<GuiManager>(world.Find<GuiManager>());
    if (!genAvatar) genAvatar = Ref<GenAvatar>(world.Find<GenAvatar>());
    if (!inputManager) inputManager = Ref<InputManager>(world.Find<InputManager>());

    if (GuiManager* gui = guiManager.Get()) {
        const std::string flagName = prefs.GetString(kSelectedFlagKey, "goFlag");
        const GenAvatar* generator = genAvatar.Get();
        gui->ShowKing(prefs.GetString(kPlayerNickKey),
                      generator ? generator->getFlagSpriteFromName(flagName) : std::string());
    }
    PlayerGame* player = world.Find<PlayerGame>();
    if (InputManager* input = inputManager.Get()) input->SetAllChildrenActive(false);
    // The finish's records go to disk in one save below, not one per record: each save is a
    // synced write, and three of them made the finish frame the slowest of the run.
    prefs.SetInt(kGameWinKey, prefs.GetInt(kGameWinKey, 0) + 1);
    // The check sees the count that includes this finish.
    OnLevelWinCounted().Raise();

    if (const StarManager* starsHeld = world.Find<StarManager>()) {
        const std::string starKey = StarCountKey(scene);
        if (prefs.GetInt(starKey, 0) < starsHeld->collectedStars) prefs.SetInt(starKey, starsHeld->collectedStars);
    }
    if (std::optional<std::string> next = levelList ? levelList->GetNextLevel(world) : std::nullopt)
        prefs.SetString(MapUnlockedKey(*next), *next);

    if (const TimeManager* timer = world.Find<TimeManager>(); timer && timer->Diff().count() < 0) {
        // The wall clock went back during the run: there is no time to keep.
        LogWarning(
            "GameManager: the run time is negative (the clock was set back during the run); no "
            "best time recorded");
    } else if (timer) {
        // Through the duration text and back, as the records have always been kept.
        const float runTime = TimeManager::TimeSpanFloat(DurationText(timer->Diff()));
        const std::string bestKey = BestTimeKey(scene);
        // A negative best (kept by an older build) is no record: any real time beats it.
        if (!prefs.HasKey(bestKey) || prefs.GetFloat(bestKey) > runTime || prefs.GetFloat(bestKey) < 0.0f) {
            prefs.SetFloat(bestKey, runTime);
            LogInfo("yeni rekor kaydedildi: " + FloatText(runTime));
        } else {
            LogInfo("eski rekor geçerli: " + FloatText(prefs.GetFloat(bestKey)));
        }
    } else {
        LogWarning("GameManager: no TimeManager; no best time recorded");
    }
    (void)prefs.Save();

    if (player) {
        player->TimerStop();
        player->CameraFovExtend();
        player->DisableCameraControl();
        player->DisablePlayerControl();
        if (PlayerAnim* anim = player->playerAnim.Get()) anim->Dance();
        player->CameraRotate180();
    }
    CallLater(&GameManager::CallFinishCanvas, 3.0);
}

void GameManager::CallFinishCanvas() {
    // Looks the GUI up afresh instead of using guiManager, and does nothing if the world has none
    // when the delayed call arrives.
    if (GuiManager* gui = GetWorld().Find<GuiManager>()) gui->ShowFinishCanvas();
}

}  // namespace echo::game
