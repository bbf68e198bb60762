/*
 * Implements the parts of the component base that need its object, its world or reflection data.
 * Calls scheduled by method name or by function end in the world's scheduler, and routines go to
 * its routine runner. Both receive the component's life token as the owner, so cancelling or
 * stopping everything later uses that same token. Until object_ is set, scheduling returns the
 * "none" ids and cancelling does nothing, while the plain accessors need an attached component.
 */
#include "platform/core/component.h"

#include <string>

#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/core/type_info.h"
#include "platform/core/world.h"

namespace echo {

Component::Component() : life_(LifeToken::Create()) {
    // Not running until its object is active: routines cannot start on an inactive object.
    life_->SetRunning(false);
}

Component::~Component() {
    // Scheduled functions hold a raw pointer to this component, so the token must end here for its
    // other holders to see that the component is gone.
    life_->End();
}

const TypeInfo& Component::Type() const {
    // A component without reflection: every hook may be overridden and it cannot be copied.
    static const TypeInfo base = [] {
        TypeInfo info;
        info.name = "Component";
        info.hooks = HookMask::All;
        return info;
    }();
    return base;
}

// object_ is dereferenced unchecked, here and in the two accessors below, so none of them may be
// used in a constructor.
Transform& Component::GetTransform() const {
    return object_->GetTransform();
}
Scene& Component::GetScene() const {
    return object_->GetScene();
}
World& Component::GetWorld() const {
    return object_->GetWorld();
}

void Component::SetEnabled(bool enabled) {
    if (Enabled() == enabled) return;
    if (enabled) {
        flags_ |= kEnabled;
        // A component activated while disabled may still be owed its OnStart, so enabling queues
        // it. Without kActivated nothing is queued here.
        if (object_ && (flags_ & kActivated) && !(flags_ & kStarted)) GetWorld().QueueStart(*this);
    } else {
        // The ~ operator promotes to int, so the cast brings the mask back to eight bits.
        flags_ &= static_cast<std::uint8_t>(~kEnabled);
    }
    // Runs after the flag changed, so Enabled() inside the hook already gives the new value.
    if (object_) OnEnabledChanged(enabled);
}

// Turns false as soon as destruction is requested, and does not wait for OnStart to have run.
bool Component::IsActiveAndEnabled() const {
    return object_ && Enabled() && !IsDestroyed() && object_->ActiveInHierarchy();
}

CallId Component::CallLater(std::string_view methodName, double seconds) {
    const MethodInfo* method = Type().FindMethod(methodName);
    if (!method) {
        LogError("CallLater: " + Type().name + " has no method \"" + std::string(methodName) + "\"");
        return kNoCall;
    }
    // The name is resolved once, now, so an unknown one is reported when scheduling and not when
    // the delay has passed.
    return CallLaterFn([this, method] { method->Invoke(*this); }, seconds);
}

CallId Component::CallEvery(std::string_view methodName, double first, double period) {
    const MethodInfo* method = Type().FindMethod(methodName);
    if (!method) {
        LogError("CallEvery: " + Type().name + " has no method \"" + std::string(methodName) + "\"");
        return kNoCall;
    }
    return CallEveryFn([this, method] { method->Invoke(*this); }, first, period);
}

CallId Component::CallLaterFn(std::function<void()> fn, double seconds) {
    if (!object_ || !life_->Alive()) return kNoCall;
    return GetWorld().GetScheduler().CallLater(life_, std::move(fn), seconds);
}

CallId Component::CallEveryFn(std::function<void()> fn, double first, double period) {
    if (!object_ || !life_->Alive()) return kNoCall;
    return GetWorld().GetScheduler().CallEvery(life_, std::move(fn), first, period);
}

void Component::CancelCall(CallId id) {
    if (object_) GetWorld().GetScheduler().Cancel(id);
}

void Component::CancelAllCalls() {
    if (object_) GetWorld().GetScheduler().CancelAll(life_);
}

RoutineId Component::StartRoutine(Routine routine) {
    if (!object_) return kNoRoutine;
    // Set before Start because the routine runs at once until its first wait, and a
    // StopAllRoutines call from inside it must not be skipped.
    hadRoutine_ = true;
    return GetWorld().Routines().Start(life_, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    if (object_) GetWorld().Routines().Stop(id);
}

void Component::StopAllRoutines() {
    // hadRoutine_ spares components that never started a routine the call into the runner.
    if (object_ && hadRoutine_) GetWorld().Routines().StopAll(life_);
}

}  // namespace echo
