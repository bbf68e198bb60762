#pragma once
// The base class of every game component: no-op hooks that the world calls at the moments the game
// speaks of, plus delayed calls and routines owned by the component.

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/schedule/lifetime.h"
#include "platform/schedule/routine.h"
#include "platform/schedule/routine_runner.h"
#include "platform/schedule/scheduler.h"

namespace echo {

class Object;
class Scene;
class Transform;
class World;
struct TypeInfo;

/// Bits naming the per-step and per-frame hooks a component type overrides.
enum ComponentHooks : std::uint8_t {
    kHookPhysicsStep = 1 << 0,  ///< overrides OnPhysicsStep
    kHookFrame = 1 << 1,        ///< overrides OnFrame
    kHookLateFrame = 1 << 2,    ///< overrides OnLateFrame
    kHookAllTicks = kHookPhysicsStep | kHookFrame | kHookLateFrame,
};

/// Base of game components. A component lives on one Object, which owns it.
///
/// Hooks (main thread, within one hook in component creation order):
/// - OnCreate: once, when the object is first active in the hierarchy (at creation if it is).
/// - OnActivate: each time the object becomes active in the hierarchy (right after OnCreate the first time).
/// - OnStart: once, before the first OnPhysicsStep/OnFrame the component gets (enabled and active).
/// - OnPhysicsStep / OnFrame / OnLateFrame: each fixed step / frame / after routines, while the
///   component is enabled, started and its object active in the hierarchy.
/// - OnDeactivate: when the object leaves active-in-hierarchy (also just before OnDestroy).
/// - OnDestroy: at destruction, for components that got OnCreate.
/// - OnTriggerEnter / OnTriggerLeave: called by physics when another collider enters/leaves a trigger.
/// Disabling a component only stops its step/frame hooks; activation hooks follow the object.
class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// The object this component is on (only once added).
    Object& GetObject() const { return *object_; }
    /// The object's transform.
    Transform& GetTransform() const;
    /// The object's scene.
    Scene& GetScene() const;
    /// The world the object lives in.
    World& GetWorld() const;
    /// True once the component has been added to an object.
    bool Attached() const { return object_ != nullptr; }

    /// True unless disabled with SetEnabled(false).
    bool Enabled() const { return (flags_ & kEnabled) != 0; }
    /// Enables or disables the per-step and per-frame hooks of this component.
    void SetEnabled(bool enabled);
    /// True when enabled and the object is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    /// True once destruction has been requested or carried out.
    bool IsDestroyed() const { return (flags_ & (kDestroyed | kDestroyPending)) != 0; }

    /// Reflection data of the dynamic type (declared by the type's component macro).
    virtual const TypeInfo& Type() const;
    /// This component's liveness token: ends at destruction; "running" while the object is active.
    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    /// Creation order in the world (smaller was created earlier).
    std::uint64_t CreationIndex() const { return seq_; }
    /// The hooks this component's type overrides (all bits when unknown).
    std::uint8_t TickHooks() const { return hooks_; }

    /// Same as GetObject().GetComponent<T>().
    template <class T>
    T* GetComponent() const;

    // --- hooks -----------------------------------------------------------------------------------
    /// When the object is first active in the hierarchy.
    virtual void OnCreate() {}
    /// Each time the object becomes active in the hierarchy.
    virtual void OnActivate() {}
    /// Once before the first step or frame this component gets.
    virtual void OnStart() {}
    /// Every fixed physics step (0.02 s), before the simulation.
    virtual void OnPhysicsStep() {}
    /// Every frame.
    virtual void OnFrame() {}
    /// Every frame after OnFrame and the frame's routines (cameras).
    virtual void OnLateFrame() {}
    /// When the object leaves active-in-hierarchy.
    virtual void OnDeactivate() {}
    /// At destruction.
    virtual void OnDestroy() {}
    /// Another collider entered this object's trigger volume.
    virtual void OnTriggerEnter(Object& other) { (void)other; }
    /// Another collider left this object's trigger volume.
    virtual void OnTriggerLeave(Object& other) { (void)other; }
    /// Right after SetEnabled changed the enabled flag (not when it was already so), while attached.
    virtual void OnEnabledChanged(bool enabled) { (void)enabled; }

    // --- delayed calls and routines ----------------------------------------------------------------
    /// Calls method on this component after seconds of game time; every schedule runs once and is
    /// independent of earlier ones; ends when the object is destroyed.
    template <class T>
    CallId CallLater(void (T::*method)(), double seconds);
    /// Calls method first after first seconds, then every period seconds, until the object is destroyed
    /// or the call is cancelled.
    template <class T>
    CallId CallEvery(void (T::*method)(), double first, double period);
    /// Calls the reflected method methodName after seconds; logs an error and returns kNoCall for an
    /// unknown name.
    CallId CallLater(std::string_view methodName, double seconds);
    /// Calls the reflected method methodName first after first seconds, then every period seconds;
    /// logs an error and returns kNoCall for an unknown name.
    CallId CallEvery(std::string_view methodName, double first, double period);
    /// Schedules any function owned by this component (ends when the object is destroyed).
    CallId CallLaterFn(std::function<void()> fn, double seconds);
    /// Repeats any function owned by this component (ends when the object is destroyed).
    CallId CallEveryFn(std::function<void()> fn, double first, double period);
    /// Cancels one scheduled call.
    void CancelCall(CallId id);
    /// Cancels every delayed and repeated call of this component.
    void CancelAllCalls();

    /// Starts a routine owned by this component: it runs at once until its first wait and ends when
    /// it returns, is stopped, or the object is deactivated or destroyed. Returns kNoRoutine when
    /// the object is not active.
    RoutineId StartRoutine(Routine routine);
    /// Stops one routine of this component.
    void StopRoutine(RoutineId id);
    /// Stops every routine of this component.
    void StopAllRoutines();

private:
    friend class Object;
    friend class World;
    template <class T>
    friend std::unique_ptr<T> MakeComponent();

    enum Flags : std::uint8_t {
        kEnabled = 1 << 0,           // not disabled by SetEnabled(false)
        kCreated = 1 << 1,           // OnCreate ran
        kActivated = 1 << 2,         // OnActivate ran without a matching OnDeactivate
        kStarted = 1 << 3,           // OnStart ran
        kDestroyPending = 1 << 4,    // Destroy requested, carried out at the end of the frame
        kDestroyed = 1 << 5,         // being destroyed: no more hooks
        kLifecyclePending = 1 << 6,  // added inside a creation batch; hooks wait for the batch end
        kStartQueued = 1 << 7,       // in the world's pending-start list
    };
    // The step/frame hooks run when exactly these bits are set among kTickMask.
    static constexpr std::uint8_t kTickMask = kEnabled | kActivated | kStarted | kDestroyed;
    static constexpr std::uint8_t kTickValue = kEnabled | kActivated | kStarted;
    bool Ticks() const { return (flags_ & kTickMask) == kTickValue; }

    Object* object_ = nullptr;
    std::shared_ptr<LifeToken> life_;
    std::uint64_t seq_ = 0;
    std::uint8_t flags_ = kEnabled;
    std::uint8_t hooks_ = kHookAllTicks;
    bool hooksKnown_ = false;
    bool hadRoutine_ = false;
};

/// The hooks type T overrides, found at compile time.
template <class T>
constexpr std::uint8_t TickHooksOf() {
    static_assert(std::is_base_of_v<Component, T>);
    std::uint8_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) mask |= kHookPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) mask |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>) mask |= kHookLateFrame;
    return mask;
}

/// Creates a component of type T that knows which hooks it overrides, so the world lists it only
/// for those. Component factories (reflection, templates) should create through this.
template <class T>
std::unique_ptr<T> MakeComponent() {
    auto component = std::make_unique<T>();
    component->hooks_ = TickHooksOf<T>();
    component->hooksKnown_ = true;
    return component;
}

template <class T>
CallId Component::CallLater(void (T::*method)(), double seconds) {
    static_assert(std::is_base_of_v<Component, T>);
    T* self = static_cast<T*>(this);
    return CallLaterFn([self, method] { (self->*method)(); }, seconds);
}

template <class T>
CallId Component::CallEvery(void (T::*method)(), double first, double period) {
    static_assert(std::is_base_of_v<Component, T>);
    T* self = static_cast<T*>(this);
    return CallEveryFn([self, method] { (self->*method)(); }, first, period);
}

}  // namespace echo

#include "platform/core/object.h"

template <class T>
T* echo::Component::GetComponent() const {
    return object_->GetComponent<T>();
}
