#include "platform/anim/animator.h"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo {

ECHO_REFLECT(Animator, ECHO_FIELD(initialState), ECHO_FIELD(clips), ECHO_METHOD(Play),
             ECHO_METHOD(SetTrigger), ECHO_METHOD(ResetTrigger))

void Animator::OnCreate() {
    if (!entered_) {
        entered_ = true;
        currentState_ = initialState;
    }
}

const std::string& Animator::CurrentState() const { return entered_ ? currentState_ : initialState; }

void Animator::Play(std::string_view state) { Enter(state, 0.0f); }

void Animator::CrossFade(std::string_view state, float seconds) { Enter(state, seconds); }

void Animator::Enter(std::string_view state, float fadeSeconds) {
    if (CurrentState() == state) return;
    previousState_ = fadeSeconds > 0.0f ? CurrentState() : std::string();
    entered_ = true;
    currentState_ = std::string(state);
    stateTime_ = 0.0f;
    fadeSeconds_ = std::max(fadeSeconds, 0.0f);
    // The new state's clips start from wherever their objects are now.
    starts_.assign(clips.size(), ClipStart{});
}

float Animator::BlendWeight() const {
    if (previousState_.empty() || fadeSeconds_ <= 0.0f) return 1.0f;
    return std::clamp(stateTime_ / fadeSeconds_, 0.0f, 1.0f);
}

void Animator::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it == floats_.end()) floats_.emplace(std::string(name), value);
    else it->second = value;
}

float Animator::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::SetBool(std::string_view name, bool value) {
    auto it = bools_.find(name);
    if (it == bools_.end()) bools_.emplace(std::string(name), value);
    else it->second = value;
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

bool Animator::GetTrigger(std::string_view name) const { return triggers_.contains(name); }

void Animator::OnFrame() {
    stateTime_ += static_cast<float>(GetWorld().FrameTime());
    if (!previousState_.empty() && stateTime_ >= fadeSeconds_) previousState_.clear();
    ApplyClips();
}

Object* Animator::ClipTarget(std::size_t index) {
    const AnimatorClip& clip = clips[index];
    Object* target = clip.target.empty() ? &GetObject() : GetObject().FindByPath(clip.target);
    if (!target && !warned_[index]) {
        warned_[index] = true;
        LogWarning("Animator on " + GetObject().Path() + ": clip of state \"" + clip.state +
                   "\" has no object \"" + clip.target + "\"");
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
        if (!start.captured) {
            start.captured = true;
            start.position = transform.LocalPosition();
            start.rotation = transform.LocalRotation();
        }
        const float t = clip.duration > 0.0f ? std::clamp(stateTime_ / clip.duration, 0.0f, 1.0f) : 1.0f;
        if (clip.animatePosition) transform.SetLocalPosition(glm::mix(start.position, clip.localPosition, t));
        if (clip.animateRotation)
            transform.SetLocalRotation(glm::slerp(start.rotation, QuatFromEuler(clip.localEulerAngles), t));
    }
}

void RegisterAnimComponents() { RegisterComponent<Animator>(); }

}  // namespace echo
