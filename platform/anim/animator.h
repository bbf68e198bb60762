#pragma once
// An animation controller: named states with one current state (played at once or cross-faded
// over time), float/bool/trigger parameters that game code sets, and two kinds of content:
// - a graph (anim_graph.h): pose motions over many bones below the Animator's object, states that
//   play a motion or blend motions by a float parameter, and transitions on parameters (a trigger
//   "jump" sends the character into a one-shot "Jump" that returns by exit time). The pose
//   cross-fades smoothly from wherever it was whenever the state changes.
// - simple transform clips per state (a gate's door sliding open).
// It advances only while enabled: a gate keeps its Animator disabled until it opens, and enabling
// it plays the opening.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/anim/anim_graph.h"
#include "platform/anim/anim_rig.h"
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
    /// Pose motions of the graph, by name.
    std::vector<AnimMotion> motions;
    /// States of the graph; a state played by name that is not listed holds the last pose.
    std::vector<AnimState> states;
    /// Transitions the graph makes by itself, checked in order once per frame (the first that
    /// holds fires).
    std::vector<AnimTransition> transitions;
    /// Seconds over which the pose follows a Play: the state changes at once, the bones glide to
    /// it instead of jumping (0: they jump).
    float playFade = 0.0f;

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
    /// How many times the current state's motion has played through (0.5 = halfway through the
    /// first play); state seconds when the state has no motion.
    float NormalizedTime() const;
    /// Binds the graph's bones again on the next frame (after bones were added or moved at rest).
    void Rebuild();
    /// The bound bones and compiled motions (built on the first frame that plays the graph).
    const AnimRig& Rig() const { return rig_; }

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
    struct CompiledState {
        std::string name;
        std::vector<std::pair<int, float>> points;  // (motion, threshold), thresholds rising
        std::string blendParameter;
        float speed = 1.0f;
    };
    struct Condition {
        enum class Kind { Set, Unset, Greater, Less, Never } kind = Kind::Never;
        std::string parameter;
        float value = 0.0f;
    };
    struct CompiledTransition {
        int from = -1;  // -1: any state
        std::string to;
        std::vector<Condition> conditions;
        float duration = 0.0f;
        float exitTime = -1.0f;
    };
    void Enter(std::string_view state, float fadeSeconds, float poseFadeSeconds);
    void ApplyClips();
    Object* ClipTarget(std::size_t index);
    bool HasGraph() const { return !states.empty(); }
    void BuildGraph();
    void UpdateGraph(float frameSeconds);
    void StateWeights(const CompiledState& state, int& motionA, int& motionB, float& weightB) const;
    bool ConditionsHold(const CompiledTransition& transition) const;
    int StateIndex(std::string_view name) const;

    bool entered_ = false;
    std::string currentState_;
    std::string previousState_;
    float stateTime_ = 0.0f;
    float fadeSeconds_ = 0.0f;
    float poseFadeSeconds_ = 0.0f;
    float phase_ = 0.0f;   // plays of the current state's motion so far
    int stateIndex_ = -1;  // the current state among compiled_, -1 when not in the graph
    bool graphBuilt_ = false;
    AnimRig rig_;
    std::vector<CompiledState> compiled_;
    std::vector<CompiledTransition> compiledTransitions_;
    AnimRig::Pose fromPose_;  // where the pose was when the state changed
    AnimRig::Pose lastPose_;  // the pose written last
    AnimRig::Pose scratchA_;
    AnimRig::Pose scratchB_;
    std::vector<ClipStart> starts_;
    std::vector<bool> warned_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, bool, std::less<>> bools_;
    std::set<std::string, std::less<>> triggers_;
};

}  // namespace echo
