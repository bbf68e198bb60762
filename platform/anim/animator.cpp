/*
 * Runs a state machine whose current state drives bone poses through an AnimRig and simple
 * transform clips. Each frame advances the state time, then the graph, then the clips, so a clip
 * that targets a bone overwrites the pose. State changes, whether from Play, CrossFade or a graph
 * transition, go through Enter, which resets the time and phase and remembers the pose to glide
 * from. The graph is compiled on the first frame that needs it and again after Rebuild. Parameters
 * are plain values that are read when transitions and blends are evaluated, so setting one has no
 * effect until the next frame.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <glm/common.hpp>

#include "platform/base/char_conv.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo {

ECHO_REFLECT(Animator, ECHO_FIELD(initialState), ECHO_FIELD(clips), ECHO_FIELD(motions), ECHO_FIELD(states),
             ECHO_FIELD(transitions), ECHO_FIELD(playFade), ECHO_METHOD(Play), ECHO_METHOD(SetTrigger),
             ECHO_METHOD(ResetTrigger))

namespace {

// Strips spaces and tabs only; the result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The number must fill the whole trimmed text, so "0.5x" is refused and not read as 0.5.
bool ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = echo::FromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

void Animator::OnCreate() {
    // A state played before creation has already set entered_ and must not be replaced by
    // initialState.
    if (!entered_) {
        entered_ = true;
        currentState_ = initialState;
    }
}

const std::string& Animator::CurrentState() const {
    return entered_ ? currentState_ : initialState;
}

void Animator::Play(std::string_view state) {
    // No state fade, so previousState_ stays empty and BlendWeight is 1; only the bones take
    // playFade seconds to arrive.
    Enter(state, 0.0f, playFade);
}

void Animator::CrossFade(std::string_view state, float seconds) {
    Enter(state, seconds, seconds);
}

void Animator::Enter(std::string_view state, float fadeSeconds, float poseFadeSeconds) {
    if (CurrentState() == state) return;
    // Read before entered_ and currentState_ change, since CurrentState depends on both. Without a
    // fade there is no previous state to report.
    previousState_ = fadeSeconds > 0.0f ? CurrentState() : std::string();
    entered_ = true;
    currentState_ = std::string(state);
    stateTime_ = 0.0f;
    phase_ = 0.0f;
    fadeSeconds_ = std::max(fadeSeconds, 0.0f);
    poseFadeSeconds_ = std::max(poseFadeSeconds, 0.0f);
    // The new state's clips start from wherever their objects are now.
    starts_.assign(clips.size(), ClipStart{});
    // Before the graph is built there is no pose to glide from, and BuildGraph looks up the
    // current state itself.
    if (graphBuilt_) {
        // The pose glides from wherever it is now, also when a fade is cut short.
        fromPose_ = lastPose_;
        stateIndex_ = StateIndex(state);
        if (stateIndex_ < 0) LogWarning("Animator on " + GetObject().Path() + ": no state \"" + currentState_ + "\"");
    }
}

float Animator::NormalizedTime() const {
    // The phase is used for any state found in the graph, and it stays 0 for one without motions.
    // Seconds are returned outside the graph or before it is built.
    return stateIndex_ >= 0 && graphBuilt_ ? phase_ : stateTime_;
}

void Animator::Rebuild() {
    // State, time and phase are kept; the next build takes the bones' placement at that moment as
    // their new rest.
    graphBuilt_ = false;
    rig_.Clear();
}

int Animator::StateIndex(std::string_view name) const {
    for (std::size_t k = 0; k < compiled_.size(); ++k) {
        if (compiled_[k].name == name) return static_cast<int>(k);
    }
    return -1;
}

float Animator::BlendWeight() const {
    // The fadeSeconds_ test also guards the division below.
    if (previousState_.empty() || fadeSeconds_ <= 0.0f) return 1.0f;
    return std::clamp(stateTime_ / fadeSeconds_, 0.0f, 1.0f);
}

void Animator::SetFloat(std::string_view name, float value) {
    // The map compares string views directly, so a key string is allocated only the first time a
    // name is set.
    auto it = floats_.find(name);
    if (it == floats_.end())
        floats_.emplace(std::string(name), value);
    else
        it->second = value;
}

float Animator::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
    auto it = bools_.find(name);
    if (it == bools_.end())
        bools_.emplace(std::string(name), value);
    else
        it->second = value;
}

bool Animator::GetBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::SetTrigger(std::string_view name) {
    if (!triggers_.contains(name)) triggers_.emplace(name);
}

void Animator::ResetTrigger(std::string_view name) {
    auto it = triggers_.find(name);
    if (it != triggers_.end()) triggers_.erase(it);
}

bool Animator::GetTrigger(std::string_view name) const {
    return triggers_.contains(name);
}

void Animator::OnFrame() {
    const float frameSeconds = static_cast<float>(GetWorld().FrameTime());
    stateTime_ += frameSeconds;
    // Cleared before the graph runs, so a transition later in this frame can start a new fade
    // without it being wiped here.
    if (!previousState_.empty() && stateTime_ >= fadeSeconds_) previousState_.clear();
    if (HasGraph()) UpdateGraph(frameSeconds);
    ApplyClips();
}

// The order matters: motion indices come from the built rig, and transitions look their states up
// in compiled_, which must be filled first. Faulty names are logged here once per build and not
// each frame.
void Animator::BuildGraph() {
    const std::string owner = GetObject().Path();
    rig_.Build(GetObject(), motions, owner);
    compiled_.clear();
    compiledTransitions_.clear();
    auto motionIndex = [&](const std::string& name, const std::string& state) {
        const int index = rig_.MotionIndex(name);
        if (index < 0) LogWarning("Animator on " + owner + ": state \"" + state + "\" has no motion \"" + name + "\"");
        return index;
    };
    for (const AnimState& state : states) {
        CompiledState out;
        out.name = state.name;
        out.blendParameter = state.blendParameter;
        out.speed = state.speed;
        if (state.blend.empty()) {
            if (!state.motion.empty()) out.points.emplace_back(motionIndex(state.motion, state.name), 0.0f);
        } else {
            for (const AnimBlendPoint& point : state.blend)
                out.points.emplace_back(motionIndex(point.motion, state.name), point.threshold);
            // StateWeights walks neighbouring pairs and needs rising thresholds; the stable sort
            // keeps points of equal threshold in listed order.
            std::stable_sort(out.points.begin(), out.points.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        }
        compiled_.push_back(std::move(out));
    }
    for (const AnimTransition& transition : transitions) {
        CompiledTransition out;
        out.from = transition.from == "*" ? -1 : StateIndex(transition.from);
        out.to = transition.to;
        out.duration = transition.duration;
        out.exitTime = transition.exitTime;
        // An unknown source also gives -1, the mark for any state. Without dropping it here, the
        // transition could fire from everywhere.
        if (transition.from != "*" && out.from < 0) {
            LogWarning("Animator on " + owner + ": transition from unknown state \"" + transition.from + "\"");
            continue;
        }
        // Only logged, not dropped: the transition can still fire, and the pose is then held in a
        // state outside the graph.
        if (StateIndex(transition.to) < 0)
            LogWarning("Animator on " + owner + ": transition to unknown state \"" + transition.to + "\"");
        for (const std::string& text : transition.conditions) {
            Condition condition;
            std::string_view body = Trim(text);
            // Splits at the first < or >. "speed > 0.1" becomes Greater with 0.1, "!grounded"
            // becomes Unset and "jump" becomes Set. What follows the sign must be a number, so
            // "speed >= 1" leaves "= 1" and becomes Never.
            const std::size_t op = body.find_first_of("<>");
            if (op != std::string_view::npos) {
                condition.parameter = std::string(Trim(body.substr(0, op)));
                const bool parsed = ParseFloat(body.substr(op + 1), condition.value);
                condition.kind = !parsed || condition.parameter.empty()
                                     ? Condition::Kind::Never
                                     : (body[op] == '>' ? Condition::Kind::Greater : Condition::Kind::Less);
            } else if (!body.empty() && body.front() == '!') {
                condition.parameter = std::string(Trim(body.substr(1)));
                condition.kind = condition.parameter.empty() ? Condition::Kind::Never : Condition::Kind::Unset;
            } else {
                condition.parameter = std::string(body);
                condition.kind = body.empty() ? Condition::Kind::Never : Condition::Kind::Set;
            }
            // A condition that cannot be read is kept as Never, which blocks its transition;
            // leaving it out would let the transition fire too easily.
            if (condition.kind == Condition::Kind::Never)
                LogWarning("Animator on " + owner + ": condition \"" + text + "\" is not understood");
            out.conditions.push_back(std::move(condition));
        }
        compiledTransitions_.push_back(std::move(out));
    }
    graphBuilt_ = true;
    stateIndex_ = StateIndex(CurrentState());
    // Both poses get one value per slot, so the size test before the fade in UpdateGraph passes
    // for the new rig.
    lastPose_ = rig_.RestPose();
    fromPose_ = lastPose_;
}

// Picks the one or two motions to play; -1 means none. With thresholds 0, 2 and 6 and a parameter
// of 3, motionA is the second, motionB the third and weightB (3 - 2) / (6 - 2) = 0.25. Outside the
// range the nearest end plays alone.
void Animator::StateWeights(const CompiledState& state, int& motionA, int& motionB, float& weightB) const {
    motionA = motionB = -1;
    weightB = 0.0f;
    const auto& points = state.points;
    if (points.empty()) return;
    motionA = points.front().first;
    if (points.size() == 1) return;
    const float value = GetFloat(state.blendParameter);
    if (value <= points.front().second) return;
    if (value >= points.back().second) {
        motionA = points.back().first;
        return;
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const float low = points[k].second;
        const float high = points[k + 1].second;
        if (value >= low && value < high) {
            motionA = points[k].first;
            motionB = points[k + 1].first;
            weightB = high > low ? (value - low) / (high - low) : 1.0f;
            return;
        }
    }
}

// An empty list holds, so such a transition depends on exit time alone. Triggers are only looked
// at here; UpdateGraph clears them once the whole transition is accepted.
bool Animator::ConditionsHold(const CompiledTransition& transition) const {
    for (const Condition& condition : transition.conditions) {
        switch (condition.kind) {
            case Condition::Kind::Set:
                // A plain name may be a bool or a trigger, and either one is enough. Unset asks
                // only the bools.
                if (!GetBool(condition.parameter) && !GetTrigger(condition.parameter)) return false;
                break;
            case Condition::Kind::Unset:
                if (GetBool(condition.parameter)) return false;
                break;
            case Condition::Kind::Greater:
                if (!(GetFloat(condition.parameter) > condition.value)) return false;
                break;
            case Condition::Kind::Less:
                if (!(GetFloat(condition.parameter) < condition.value)) return false;
                break;
            case Condition::Kind::Never:
                return false;
        }
    }
    return true;
}

void Animator::UpdateGraph(float frameSeconds) {
    if (!graphBuilt_) BuildGraph();

    // The current state's motions move on by one frame; blended motions share one phase.
    if (stateIndex_ >= 0) {
        const CompiledState& state = compiled_[static_cast<std::size_t>(stateIndex_)];
        int a = -1;
        int b = -1;
        float wb = 0.0f;
        StateWeights(state, a, b, wb);
        if (a >= 0) {
            float length = rig_.MotionLength(a);
            // Blended motions run at a mixed length so that their cycles stay in step: 1.0 s and
            // 0.6 s at weight 0.5 give 0.8 s, and a frame of 0.02 s at speed 1 adds 0.025 to the
            // phase.
            if (b >= 0) length = length * (1.0f - wb) + rig_.MotionLength(b) * wb;
            phase_ += frameSeconds * state.speed / length;
        }
    }

    // At most one transition a frame: the first listed that holds.
    for (const CompiledTransition& transition : compiledTransitions_) {
        // A transition from any state is skipped while its target is already current. One with a
        // named source needs that source to be current.
        if (transition.from >= 0 ? transition.from != stateIndex_ : transition.to == CurrentState()) continue;
        // A state outside the graph was chosen by name, so transitions from any state do not pull
        // the Animator out of it.
        if (transition.from < 0 && stateIndex_ < 0) continue;
        // A negative exitTime means no waiting. Otherwise it counts plays: 0.9 waits for 90% of
        // the first one.
        if (transition.exitTime >= 0.0f && phase_ < transition.exitTime) continue;
        if (!ConditionsHold(transition)) continue;
        // Triggers are used up only by the transition that fires; one that failed a test above
        // leaves them set for later.
        for (const Condition& condition : transition.conditions) {
            if (condition.kind == Condition::Kind::Set && GetTrigger(condition.parameter))
                ResetTrigger(condition.parameter);
        }
        CrossFade(transition.to, transition.duration);
        break;
    }

    if (stateIndex_ < 0) return;  // a state outside the graph holds the last pose
    // Looked up again because CrossFade may have changed stateIndex_ and set the phase back to 0.
    const CompiledState& state = compiled_[static_cast<std::size_t>(stateIndex_)];
    int a = -1;
    int b = -1;
    float wb = 0.0f;
    StateWeights(state, a, b, wb);
    auto sampleAt = [&](int motion, AnimRig::Pose& pose) {
        // A motion that does not loop stops at its end. For a looping one Sample wraps the time:
        // phase 2.25 of 0.8 s is 1.8 s, which lands at 0.2 s.
        const float plays = rig_.MotionLoops(motion) ? phase_ : std::min(phase_, 1.0f);
        rig_.Sample(motion, plays * rig_.MotionLength(motion), pose);
    };
    // A state without a usable motion moves the bones to rest, unlike a state outside the graph,
    // which leaves them as they are.
    if (a < 0) {
        scratchA_ = rig_.RestPose();
    } else {
        sampleAt(a, scratchA_);
        if (b >= 0 && wb > 0.0f) {
            sampleAt(b, scratchB_);
            AnimRig::Mix(scratchA_, scratchB_, wb, scratchA_);
        }
    }
    // On the frame of a transition stateTime_ has just become 0, so with a fade the bones stay at
    // fromPose_ and begin to move on the next frame.
    const float fade = poseFadeSeconds_ > 0.0f ? std::clamp(stateTime_ / poseFadeSeconds_, 0.0f, 1.0f) : 1.0f;
    if (fade < 1.0f && fromPose_.size() == scratchA_.size())
        AnimRig::Mix(fromPose_, scratchA_, fade, lastPose_);
    else
        lastPose_ = scratchA_;
    rig_.Apply(lastPose_);
}

Object* Animator::ClipTarget(std::size_t index) {
    const AnimatorClip& clip = clips[index];
    // Looked up again each frame, so a target that appears later is picked up; the warning is
    // given once per clip index. warned_ must already be as long as clips, which ApplyClips sees
    // to.
    Object* target = clip.target.empty() ? &GetObject() : GetObject().FindByPath(clip.target);
    if (!target && !warned_[index]) {
        warned_[index] = true;
        LogWarning("Animator on " + GetObject().Path() + ": clip of state \"" + clip.state + "\" has no object \"" +
                   clip.target + "\"");
    }
    return target;
}

void Animator::ApplyClips() {
    // Clips may be edited by code after the start; keep the bookkeeping in step.
    starts_.resize(clips.size());
    warned_.resize(clips.size(), false);
    for (std::size_t k = 0; k < clips.size(); ++k) {
        const AnimatorClip& clip = clips[k];
        if (clip.state != currentState_) continue;
        Object* target = ClipTarget(k);
        if (!target) continue;
        Transform& transform = target->GetTransform();
        ClipStart& start = starts_[k];
        // Captured once per state entry. Reading the transform every frame would start each blend
        // from a place the clip had already moved to.
        if (!start.captured) {
            start.captured = true;
            start.position = transform.LocalPosition();
            start.rotation = transform.LocalRotation();
        }
        // With duration 2 and 0.5 s played, t is 0.25; a duration of 0 jumps to the end. After the
        // end t stays 1, so the clip keeps writing its final placement while the state lasts.
        const float t = clip.duration > 0.0f ? std::clamp(stateTime_ / clip.duration, 0.0f, 1.0f) : 1.0f;
        if (clip.animatePosition) transform.SetLocalPosition(glm::mix(start.position, clip.localPosition, t));
        if (clip.animateRotation)
            transform.SetLocalRotation(glm::slerp(start.rotation, QuatFromEuler(clip.localEulerAngles), t));
    }
}

}  // namespace echo
