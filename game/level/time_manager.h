#pragma once
// The level timer: starts at the run's first input, shows the running wall-clock time on the HUD,
// takes the time star away once the run passes the level's target time, and converts run times
// to and from their text forms for the finish records and panels. Stopping only freezes what is
// shown and compared; the start instant stays where the first input put it.

#include <cstdint>
#include <string>
#include <string_view>

#include "game/level/time_text.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class LevelSettings;
class StarManager;
class InputManager;

class TimeManager : public Component {
    ECHO_COMPONENT(TimeManager)

    /// The HUD's running-time text; set in the scene.
    Ref<TextLabel> UITextTime;
    /// Wall-clock instant of the run's first input (100-ns ticks, device local clock).
    int64_t dt_start = 0;
    /// Wall-clock instant of the last frame in which the timer ran.
    int64_t dt_curr = 0;
    /// While set, the display is not refreshed and the rendered time is zero.
    bool stopTimer = true;
    /// Set once the target time has been passed in this run; cleared by a retry.
    bool timerReached = false;
    /// Peers, looked up by type when the timer is first active.
    Ref<LevelSettings> levelSettings;
    Ref<StarManager> starManager;
    Ref<InputManager> inputManager;

    /// Runs the clock from now: stopTimer = false, dt_start = dt_curr = now.
    void StartTimer();
    /// Freezes the display and the target check at zero-or-last value.
    void StopTimer();
    /// Runs the clock again from the same start instant.
    void ContinueTimer();
    /// Makes the elapsed time zero (dt_start = dt_curr).
    void ResetTimer();
    /// Writes RenderTime() into UITextTime.
    void RefreshUITextTime();
    /// The elapsed time in the run-time text form, or "00:00.000" while stopped.
    std::string RenderTime() const;
    /// ft seconds rounded to the millisecond (halves away from zero) in the run-time text form;
    /// a value that is not a time (NaN, infinite, huge) logs a warning and gives "00:00.000".
    static std::string FloatTimeSpan(float ft);
    /// Total seconds of a duration text "[-][d.]hh:mm:ss[.fffffff]"; a malformed text logs a
    /// warning and gives 0.
    static float TimeSpanFloat(std::string_view ts);
    /// The elapsed run time, dt_curr − dt_start.
    TickDuration Diff() const { return TickDuration(dt_curr - dt_start); }
    /// The seconds part (0 to 59) of the elapsed time.
    int32_t Seconds() const;

    /// The first input of the run: logs and starts the clock.
    void OnFirstInput();

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    static bool IsTimeReached(std::string_view currentTime, std::string_view targetTime);
    int64_t Now() const;
    void CheckTarget();

    EventList::ListenerId firstInputListener_ = 0;
    // The last unreadable target text warned about, so a bad scene value is reported once.
    std::string warnedTarget_;
};

}  // namespace echo::game
