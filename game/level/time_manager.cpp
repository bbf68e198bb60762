/*
 * Times a run from its first input and takes one star away when the level's target time is
 * reached. The timer waits stopped until the input manager's event starts it; from then on each
 * frame reads the clock once, redraws the label and compares the same rendered text with the
 * target. The elapsed time is not stored but derived from two instants, so starting, continuing
 * and resetting differ only in which instant or flag they change.
 */
#include "game/level/time_manager.h"

#include "game/input/input_manager.h"
#include "game/level/level_settings.h"
#include "game/level/star_manager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(TimeManager, ECHO_FIELD(UITextTime), ECHO_FIELD(dt_start), ECHO_FIELD(dt_curr), ECHO_FIELD(stopTimer),
             ECHO_FIELD(timerReached), ECHO_METHOD(StartTimer), ECHO_METHOD(StopTimer), ECHO_METHOD(ContinueTimer),
             ECHO_METHOD(ResetTimer), ECHO_METHOD(RefreshUITextTime), ECHO_METHOD(OnFirstInput))

int64_t TimeManager::Now() const {
    // The world's clock is read, so a session on a simulated clock times its runs by that clock
    // too.
    return GetWorld().GetClock().NowTicks();
}

void TimeManager::StartTimer() {
    stopTimer = false;
    // One reading goes into both instants, so the elapsed time is exactly zero until the next
    // frame.
    dt_start = dt_curr = Now();
}

void TimeManager::StopTimer() {
    // dt_curr keeps its last value, so Diff() and Seconds() still give the elapsed time while
    // RenderTime() gives zero.
    stopTimer = true;
}

void TimeManager::ContinueTimer() {
    // Time spent stopped counts once the clock runs again: started at 0 s, stopped at 10 s and
    // continued at 15 s, it shows 15 s.
    stopTimer = false;
}

void TimeManager::ResetTimer() {
    dt_start = dt_curr;
}

void TimeManager::RefreshUITextTime() {
    if (TextLabel* label = UITextTime.Get()) label->text = RenderTime();
}

std::string TimeManager::RenderTime() const {
    // A wall clock set back during the run gives no time to show: it reads as zero, not negative.
    const TickDuration elapsed = Diff();
    return FormatRunTime(stopTimer || elapsed.count() < 0 ? TickDuration(0) : elapsed);
}

std::string TimeManager::FloatTimeSpan(float ft) {
    auto duration = SecondsToDuration(ft);
    if (!duration) {
        LogWarning("FloatTimeSpan: " + std::to_string(ft) + " is not a run time; shown as 00:00.000");
        return FormatRunTime(TickDuration(0));
    }
    return FormatRunTime(*duration);
}

float TimeManager::TimeSpanFloat(std::string_view ts) {
    auto duration = ParseDurationText(ts);
    if (!duration) {
        LogWarning("TimeSpanFloat: \"" + std::string(ts) + "\" is not a duration; 0 is used");
        return 0.0f;
    }
    return static_cast<float>(static_cast<double>(duration->count()) / kTicksPerSecond);
}

int32_t TimeManager::Seconds() const {
    // Whole seconds come first, then the remainder: 754,000,000 ticks are 75 s, which gives 15.
    return static_cast<int32_t>((Diff().count() / kTicksPerSecond) % 60);
}

bool TimeManager::IsTimeReached(std::string_view currentTime, std::string_view targetTime) {
    return IsRunTimeReached(currentTime, targetTime);
}

void TimeManager::OnStart() {
    // The flag is a reflected field, so it is set here again whatever value it was loaded with.
    stopTimer = true;
    World& world = GetWorld();
    starManager = world.Find<StarManager>();
    levelSettings = world.Find<LevelSettings>();
    inputManager = world.Find<InputManager>();

    if (InputManager* input = inputManager.Get()) {
        // The handle, not this, so a timer destroyed before the input manager is simply skipped.
        Ref<TimeManager> self(this);
        firstInputListener_ = input->OnFirstInput.AddListener([self] {
            if (TimeManager* timer = self.Get()) timer->OnFirstInput();
        });
    } else {
        LogWarning("input manager not found for TimeManager");
    }

    if (!levelSettings) {
        LogWarning("level settings not found for TimeManager");
        GetObject().SetActive(false);
    }
    RefreshUITextTime();
}

void TimeManager::OnFirstInput() {
    LogInfo("TimeManager First Input");
    StartTimer();
}

// dt_curr must be updated before the target check, which renders its text from it.
void TimeManager::OnFrame() {
    if (!stopTimer) {
        dt_curr = Now();
        RefreshUITextTime();
    }
    if (!timerReached) CheckTarget();
}

void TimeManager::CheckTarget() {
    LevelSettings* settings = levelSettings.Get();
    if (!settings) return;
    const std::string& target = settings->targetTime;
    // An unreadable target would only compare as not reached, so it is tested here first to be
    // reported. This runs every frame; remembering the text limits the warning to once per bad
    // value.
    if (!ParseRunTimeText(target)) {
        if (warnedTarget_ != target) {
            warnedTarget_ = target;
            LogWarning("LevelSettings.targetTime \"" + target +
                       "\" is not a time like 01:30.000; the time star is kept");
        }
        return;
    }
    if (!IsTimeReached(RenderTime(), target)) return;
    LogInfo("Hedef süre geçti!");
    if (StarManager* stars = starManager.Get()) {
        stars->collectedStars -= 1;
        // Changing the count does not redraw the row by itself.
        stars->StarGUI();
    }
    // Set even when there is no star manager, so the check ends and the star is taken only once.
    timerReached = true;
}

void TimeManager::OnDestroy() {
    if (InputManager* input = inputManager.Get()) input->OnFirstInput.RemoveListener(firstInputListener_);
}

}  // namespace echo::game
