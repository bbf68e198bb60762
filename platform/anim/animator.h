#pragma once
// An animation controller: named states with one current state (played at once or cross-faded
// over time), float/bool/trigger parameters that game code sets for the character's graph, and
// simple transform clips per state. It advances only while enabled: a gate keeps its Animator
// disabled until it opens, and enabling it plays the opening.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/anim/animator_clip.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class Object;

class Animator : public Component {
    ECHO_COMPONENT(Animator)

    /// The state the Animator is in before anything is played.
    std::string initialState = "Idle";
    /// Transform clips; those of the current state play while the Animator is enabled.
    std::vector<AnimatorClip> clips;

    /// Makes state current at once (blend weight 1, state time 0). Playing the state that is
    /// already current changes nothing: it keeps playing from its time.
    void Play(std::string_view state);
    /// Fades from the current state to state over seconds (0 or less: as Play). Cross-fading to the
    /// state that is already current changes nothing.
    void CrossFade(std::string_view state, float seconds);
    /// The current state (initialState until something is played).
    const std::string& CurrentState() const;
    /// Seconds the current state has played while the Animator was enabled.
    float StateTime() const { return stateTime_; }
    /// The state being faded out, empty when no fade runs.
    const std::string& PreviousState() const { return previousState_; }
    /// Weight of the current state, 0..1: rises from 0 to 1 over a cross-fade, else 1.
    float BlendWeight() const;
    /// True while a cross-fade runs.
    bool IsInTransition() const { return !previousState_.empty(); }

    /// Sets a float parameter ("speed").
    void SetFloat(std::string_view name, float value);
    /// A float parameter; 0 when never set.
    float GetFloat(std::string_view name) const;
    /// Sets a bool parameter ("isRunning").
    void SetBool(std::string_view name, bool value);
    /// A bool parameter; false when never set.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger ("Jump"); it stays set until reset.
    void SetTrigger(std::string_view name);
    /// Clears a trigger.
    void ResetTrigger(std::string_view name);
    /// True while the trigger is set.
    bool GetTrigger(std::string_view name) const;

    void OnCreate() override;
    void OnFrame() override;

private:
    struct ClipStart {
        bool captured = false;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    void Enter(std::string_view state, float fadeSeconds);
    void ApplyClips();
    Object* ClipTarget(std::size_t index);

    bool entered_ = false;
    std::string currentState_;
    std::string previousState_;
    float stateTime_ = 0.0f;
    float fadeSeconds_ = 0.0f;
    std::vector<ClipStart> starts_;
    std::vector<bool> warned_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, bool, std::less<>> bools_;
    std::set<std::string, std::less<>> triggers_;
};

/// Adds the anim folder's components to the component registry (call once at start-up).
void RegisterAnimComponents();

}  // namespace echo
