// The World's frame loop and the lifecycle hooks of components.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/base/log.h"
#include "platform/core/type_info.h"
#include "platform/core/world.h"

namespace echo {
namespace {

// Drives one frame of a World and carries components from creation to freeing. Frame fixes the
// frame's time, then runs input, queued starts, fixed physics steps, due scheduler work, frame
// hooks, routines, rendering and, at the tail, destruction and load requests. Registration,
// activation changes and destruction meet in the flag bits of each component, which decide which
// hook may still run. Hooks can re-enter this code, so flags are set before a hook is called and
// read again after it, and list entries are nulled during passes and erased later.
void LogHookFailure(const Component& c, const char* hook, const char* what) {
    LogError(std::string("Exception in ") + c.Type().name + "." + hook + " on \"" + c.GetObject().Name() +
             "\": " + what);
}

/// Runs fn; an exception it throws is logged as "Exception in <name>: …" and goes no further, so
/// no exception crosses the frame loop.
template <class Fn>
void Guarded(const char* name, Fn&& fn) {
    // Unlike SafeCall this leaves hookDepth_ alone and names no component, so it suits calls into
    // input, physics, rendering and services.
    try {
        fn();
    } catch (const std::exception& e) {
        LogError(std::string("Exception in ") + name + ": " + e.what());
    } catch (...) {
        LogError(std::string("Exception in ") + name + ": unknown exception");
    }
}

// Gives hook order by creation, whatever the position in the hierarchy: indices 7, 3, 5 run as 3,
// 5, 7.
bool ByCreation(const Component* a, const Component* b) {
    return a->CreationIndex() < b->CreationIndex();
}

}  // namespace

template <class Fn>
void World::SafeCall(Component& c, const char* hook, Fn&& fn) {
    // Marks that a hook is running. Both catch branches fall through to the decrement, so the
    // depth is balanced again even when the hook throws.
    ++hookDepth_;
    try {
        fn();
    } catch (const std::exception& e) {
        LogHookFailure(c, hook, e.what());
    } catch (...) {
        LogHookFailure(c, hook, "unknown exception");
    }
    --hookDepth_;
}

// One pass over a flat hook list: entries appended during the pass wait for the next one, removed
// entries are null. The try block sits outside the loop so the loop itself stays tight.
#define ECHO_DISPATCH(list, Hook)                                     \
    do {                                                              \
        ++dispatchDepth_;                                             \
        ++hookDepth_;                                                 \
        const std::size_t count = list.size();                        \
        std::size_t i = 0;                                            \
        while (i < count) {                                           \
            Component* current = nullptr;                             \
            try {                                                     \
                for (; i < count; ++i) {                              \
                    current = list[i];                                \
                    if (current && current->Ticks()) current->Hook(); \
                }                                                     \
            } catch (const std::exception& e) {                       \
                LogHookFailure(*current, #Hook, e.what());            \
                ++i;                                                  \
            } catch (...) {                                           \
                LogHookFailure(*current, #Hook, "unknown exception"); \
                ++i;                                                  \
            }                                                         \
        }                                                             \
        --hookDepth_;                                                 \
        --dispatchDepth_;                                             \
    } while (false)

// A throwing hook costs its component just that one call. With five entries and a throw at index
// 2, the failure is logged, i becomes 3 and the pass resumes there with the same count.
void World::DispatchPhysicsStep() {
    ECHO_DISPATCH(physicsList_, OnPhysicsStep);
}
void World::DispatchFrame() {
    ECHO_DISPATCH(frameList_, OnFrame);
}
void World::DispatchLateFrame() {
    ECHO_DISPATCH(lateList_, OnLateFrame);
}

#undef ECHO_DISPATCH

void World::Frame() {
    // A nested call would advance time and re-enter the passes below, so it is refused. The flag
    // is cleared after TickServices, which means a frame service cannot start a frame either.
    if (inFrame_) {
        LogError("World::Frame called inside a frame; ignored");
        return;
    }
    inFrame_ = true;
    double dt = clock_->FrameDeltaSeconds();
    if (!(dt > 0.0)) dt = 0.0;  // also NaN
    // The cap applies to real time before scaling, so with a timeScale_ of 2 a long stall advances
    // the game by up to twice kMaxFrameTime. A scale of 0 gives dt 0, and the frame still runs its
    // hooks.
    dt = std::min(dt, kMaxFrameTime) * timeScale_;
    frameTime_ = dt;
    gameTime_ += dt;
    ++frameCount_;
    // The scheduler and the routines get the new time before input is polled, so code called from
    // there on works with this frame's time.
    scheduler_.SetTime(gameTime_);
    routines_.BeginFrame(gameTime_);

    if (input_) Guarded("input", [&] { input_->PollInput(*this); });

    RunPendingStarts();
    // Unused time carries over to the next frame. If the step were 0.02 and the accumulator
    // reached 0.05, two steps would run and 0.01 would remain; a short frame may run no step at
    // all.
    accumulator_ += dt;
    // The small slack keeps 0.016 s frames from losing a step to rounding.
    while (accumulator_ + 1e-9 >= kFixedDeltaTime) {
        accumulator_ -= kFixedDeltaTime;
        ++stepCount_;
        // Repeated for each step, because a step or its triggers can create components, and these
        // need OnStart before their first OnPhysicsStep.
        RunPendingStarts();
        DispatchPhysicsStep();
        if (physics_) {
            // One guard spans both calls, so if Simulate throws, the triggers of that step are not
            // dispatched.
            Guarded("physics", [&] {
                physics_->Simulate(*this, kFixedDeltaTime);
                physics_->DispatchTriggers(*this);
            });
        }
    }
    // The slack can let a step run slightly early and leave a tiny negative rest, such as -5e-10.
    // Clearing it keeps that debt out of the next frame.
    if (accumulator_ < 0.0) accumulator_ = 0.0;

    scheduler_.RunDue(gameTime_);
    // Scheduler work may have created or enabled components; their OnStart has to come before the
    // OnFrame pass.
    RunPendingStarts();
    DispatchFrame();
    routines_.ResumeFramePhase(gameTime_);
    DispatchLateFrame();
    if (renderer_) Guarded("render", [&] { renderer_->Render(*this); });
    routines_.ResumeEndOfFramePhase();
    frameTail_ = true;
    ProcessDestroys();
    ProcessLoadRequests();
    // The second pass handles destroy requests queued while load requests were processed, so they
    // do not wait for the next frame.
    ProcessDestroys();
    CompactLists();
    frameTail_ = false;
    TickServices();
    inFrame_ = false;
}

void World::AddFrameService(FrameService* service) {
    // Null and already listed services are ignored, so adding a service twice still gives it one
    // tick per frame.
    if (service && std::find(services_.begin(), services_.end(), service) == services_.end())
        services_.push_back(service);
}

void World::RemoveFrameService(FrameService* service) {
    // Nulled rather than erased, so a tick in progress keeps its place in the list.
    auto it = std::find(services_.begin(), services_.end(), service);
    if (it != services_.end()) *it = nullptr;
}

void World::TickServices() {
    // The size is read on each turn, so a service added during a tick is ticked in the same pass.
    // Indexing also survives the reallocation such an addition may cause, and nulled slots are
    // erased only after the loop.
    for (std::size_t i = 0; i < services_.size(); ++i) {
        FrameService* service = services_[i];
        if (!service) continue;
        Guarded("frame service", [&] { service->Tick(*this, frameTime_); });
    }
    std::erase(services_, nullptr);
}

void World::SendTriggerEnter(Object& target, Object& other) {
    const std::size_t count = target.components_.size();
    // The first bound leaves out components added by a handler, the second guards against a list
    // that has become shorter. Activity is tested on each turn, so a handler that switches the
    // object off stops delivery to the remaining components. The enabled flag is not tested here.
    for (std::size_t i = 0; i < count && i < target.components_.size(); ++i) {
        if (!target.activeInHierarchy_) return;
        Component& c = *target.components_[i];
        if (c.flags_ & Component::kDestroyed) continue;
        SafeCall(c, "OnTriggerEnter", [&c, &other] { c.OnTriggerEnter(other); });
    }
}

void World::SendTriggerLeave(Object& target, Object& other) {
    const std::size_t count = target.components_.size();
    for (std::size_t i = 0; i < count && i < target.components_.size(); ++i) {
        if (!target.activeInHierarchy_) return;
        Component& c = *target.components_[i];
        if (c.flags_ & Component::kDestroyed) continue;
        SafeCall(c, "OnTriggerLeave", [&c, &other] { c.OnTriggerLeave(other); });
    }
}

// --- lifecycle ------------------------------------------------------------------------------------

void World::Register(Component& c) {
    if (c.hooks_ & kHookPhysicsStep) physicsList_.push_back(&c);
    if (c.hooks_ & kHookFrame) frameList_.push_back(&c);
    if (c.hooks_ & kHookLateFrame) lateList_.push_back(&c);
    // Within a batch, activation is put off until EndCreationBatch. The component is already in
    // its hook lists by then, and the pending flag makes ActivateComponent skip it if the
    // hierarchy changes meanwhile.
    if (batchDepth_ > 0) {
        c.flags_ |= Component::kLifecyclePending;
        batchComponents_.push_back(&c);
        return;
    }
    ActivateComponent(c);
}

void World::ActivateComponent(Component& c) {
    constexpr std::uint8_t skip = Component::kActivated | Component::kDestroyed | Component::kLifecyclePending;
    if (c.flags_ & skip) return;
    Object& object = *c.object_;
    // A component on an inactive object gets no OnCreate yet; it comes with the first activation.
    if (!object.activeInHierarchy_) return;
    c.life_->SetRunning(true);
    if (!(c.flags_ & Component::kCreated)) {
        // Set before the call, so if OnCreate switches the object off and on, the nested
        // activation goes straight to OnActivate instead of running OnCreate twice.
        c.flags_ |= Component::kCreated;
        SafeCall(c, "OnCreate", [&c] { c.OnCreate(); });
        // OnCreate may have switched the object off (or on again, which already activated it).
        if (c.flags_ & (Component::kActivated | Component::kDestroyed)) return;
        // DeactivateComponent ignores components that are not activated yet, so when OnCreate
        // switches the object off, its life and routines have to be stopped here.
        if (!object.activeInHierarchy_) {
            c.life_->SetRunning(false);
            if (c.hadRoutine_) routines_.StopAll(c.life_);
            return;
        }
    }
    c.flags_ |= Component::kActivated;
    SafeCall(c, "OnActivate", [&c] { c.OnActivate(); });
    // OnActivate may itself have switched the object off, which clears kActivated; no start is
    // queued then.
    if ((c.flags_ & Component::kActivated) && c.Enabled()) QueueStart(c);
}

void World::DeactivateComponent(Component& c) {
    if (!(c.flags_ & Component::kActivated)) return;
    // An earlier hook in the same pass may have switched the object on again, in which case the
    // component stays activated and gets no OnDeactivate.
    if (c.object_->activeInHierarchy_ && !(c.flags_ & Component::kDestroyed)) return;
    c.flags_ &= static_cast<std::uint8_t>(~Component::kActivated);
    c.life_->SetRunning(false);
    if (c.hadRoutine_) routines_.StopAll(c.life_);
    SafeCall(c, "OnDeactivate", [&c] { c.OnDeactivate(); });
}

void World::QueueStart(Component& c) {
    // OnStart runs at most once per component, and the queued flag keeps a component from being in
    // the queue twice.
    if (c.flags_ & (Component::kStarted | Component::kStartQueued)) return;
    c.flags_ |= Component::kStartQueued;
    pendingStarts_.push_back(&c);
}

void World::RunPendingStarts() {
    while (!pendingStarts_.empty()) {
        // Components queued by an OnStart wait for the next round, still before the hook that follows.
        std::vector<Component*> starts;
        starts.swap(pendingStarts_);
        // Entries nulled by destruction sort to the front, then come live ones by creation: 7,
        // null, 3 becomes null, 3, 7. The null test must come first because ByCreation
        // dereferences both pointers.
        std::stable_sort(starts.begin(), starts.end(), [](const Component* a, const Component* b) {
            if (!a || !b) return a == nullptr && b != nullptr;
            return ByCreation(a, b);
        });
        runningStarts_ = std::move(starts);
        for (std::size_t i = 0; i < runningStarts_.size(); ++i) {
            Component* c = runningStarts_[i];
            if (!c) continue;
            // Cleared even if the start is then skipped, so a component that was disabled or
            // deactivated while waiting can be queued again later.
            c->flags_ &= static_cast<std::uint8_t>(~Component::kStartQueued);
            constexpr std::uint8_t need = Component::kEnabled | Component::kActivated;
            // The masked flags must equal need exactly: enabled and activated both set, started
            // and destroyed both clear.
            if ((c->flags_ & (need | Component::kStarted | Component::kDestroyed)) != need) continue;
            c->flags_ |= Component::kStarted;
            SafeCall(*c, "OnStart", [c] { c->OnStart(); });
        }
        runningStarts_.clear();
    }
}

void World::ActivationChanged(Object& root) {
    const bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : !root.scene_->inert_;
    const bool now = parentActive && root.activeSelf_ && !root.destroyed_;
    // Nothing happens if the effective state stays the same, for example when an object is
    // switched on under an inactive parent.
    if (now == root.activeInHierarchy_) return;
    NoteFindableChange();
    std::vector<Component*> changed;
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        // The whole subtree gets its new state before the first hook runs, so hooks never see it
        // half switched.
        o->activeInHierarchy_ = now;
        o->life_->SetRunning(now);
        for (const auto& c : o->components_) changed.push_back(c.get());
        // Children that are switched off themselves stay inactive either way.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
            if ((*it)->activeSelf_ && !(*it)->destroyed_) stack.push_back(*it);
        }
    }
    std::sort(changed.begin(), changed.end(), ByCreation);
    // Hooks may change the hierarchy again; each call re-checks the object's current state. The
    // components themselves stay alive: immediate destruction is refused inside hooks.
    for (Component* c : changed) {
        if (now) {
            ActivateComponent(*c);
        } else {
            DeactivateComponent(*c);
        }
    }
}

void World::BeginCreationBatch() {
    ++batchDepth_;
}

void World::EndCreationBatch() {
    if (batchDepth_ <= 0) return;
    // Batches nest; only the end of the outermost one activates the collected components.
    if (--batchDepth_ > 0) return;
    std::vector<Component*> batch;
    batch.swap(batchComponents_);
    // The pending flags are cleared for the whole batch first, so a hook of an early component can
    // already activate a later one. The loop below then finds that one activated and skips it.
    for (Component* c : batch) {
        if (c) c->flags_ &= static_cast<std::uint8_t>(~Component::kLifecyclePending);
    }
    // Kept in the member so that destruction during these hooks can null entries.
    runningBatch_ = std::move(batch);
    for (std::size_t i = 0; i < runningBatch_.size(); ++i) {
        if (Component* c = runningBatch_[i]) ActivateComponent(*c);
    }
    runningBatch_.clear();
}

// --- destruction ----------------------------------------------------------------------------------

void World::Unlist(const std::vector<Component*>& dead) {
    if (dead.empty()) return;
    auto clear = [](std::vector<Component*>& list) {
        for (Component*& c : list) {
            // Entries are matched by flag, not by membership in dead, so callers must set
            // kDestroyed first. They must also call this before freeing the components, since the
            // flag is read through the listed pointers.
            if (c && (c->flags_ & Component::kDestroyed)) c = nullptr;
        }
    };
    bool physics = false, frame = false, late = false;
    for (const Component* c : dead) {
        physics |= (c->hooks_ & kHookPhysicsStep) != 0;
        frame |= (c->hooks_ & kHookFrame) != 0;
        late |= (c->hooks_ & kHookLateFrame) != 0;
    }
    if (physics) clear(physicsList_);
    if (frame) clear(frameList_);
    if (late) clear(lateList_);
    clear(pendingStarts_);
    clear(runningStarts_);
    clear(batchComponents_);
    clear(runningBatch_);
    listsDirty_ = true;
}

void World::CompactLists() {
    // During a dispatch, erasing would shift the entries under the running index. listsDirty_
    // stays set, so a later call does the work.
    if (!listsDirty_ || dispatchDepth_ > 0) return;
    auto compact = [](std::vector<Component*>& list) { std::erase(list, nullptr); };
    compact(physicsList_);
    compact(frameList_);
    compact(lateList_);
    listsDirty_ = false;
}

void World::DestroyObjectsNow(const std::vector<Object*>& roots) {
    std::vector<Object*> objects;
    for (Object* root : roots) {
        if (root->destroyed_) continue;
        std::vector<Object*> stack{root};
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            // Roots may overlap or repeat; an object reached a second time is already marked and
            // is not collected again.
            if (o->destroyed_) continue;
            o->destroyed_ = true;
            o->activeInHierarchy_ = false;
            NoteFindableChange();
            o->life_->SetRunning(false);
            objects.push_back(o);
            for (Object* child : o->children_) stack.push_back(child);
        }
    }
    if (objects.empty()) return;
    std::vector<Component*> comps;
    for (Object* o : objects) {
        for (const auto& c : o->components_) comps.push_back(c.get());
    }
    std::sort(comps.begin(), comps.end(), ByCreation);
    // The objects are already marked inactive, so DeactivateComponent does not turn these calls
    // away. OnDeactivate runs across the whole group before the first OnDestroy, with the
    // components still in memory.
    for (Component* c : comps) DeactivateComponent(*c);
    for (Component* c : comps) {
        c->flags_ |= Component::kDestroyed;
        NoteFindableChange();
        // OnDestroy is paired with OnCreate: a component whose object was never active gets
        // neither.
        if (c->flags_ & Component::kCreated) SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    for (Component* c : comps) {
        c->life_->End();
        if (c->hadRoutine_) routines_.StopAll(c->life_);
    }
    for (Object* o : objects) o->life_->End();
    Unlist(comps);

    // Detach the destroyed roots from surviving parents, then free per scene.
    std::vector<Scene*> scenes;
    for (Object* o : objects) {
        // Only the top of each destroyed subtree is unlinked, as its descendants go with it. The
        // object must be present in its sibling list, because the result of find is erased
        // unchecked.
        if (!o->parent_ || !o->parent_->destroyed_) {
            auto& siblings = o->SiblingList();
            siblings.erase(std::find(siblings.begin(), siblings.end(), o));
            o->parent_ = nullptr;
        }
        if (std::find(scenes.begin(), scenes.end(), o->scene_) == scenes.end()) scenes.push_back(o->scene_);
    }
    for (Scene* scene : scenes) {
        // One sweep per scene frees the marked objects and, through their owning pointers, their
        // components. Parent flags are read above, so this has to come last.
        std::erase_if(scene->objects_, [](const std::unique_ptr<Object>& o) { return o->destroyed_; });
        NoteFindableChange();
    }
    CompactLists();
}

void World::DestroyComponentNow(Component& c) {
    if (c.flags_ & Component::kDestroyed) return;
    Object& object = *c.object_;
    // Set ahead of the hooks, so a nested request for the same component returns at once.
    c.flags_ |= Component::kDestroyed;
    NoteFindableChange();
    if (c.flags_ & Component::kActivated) {
        c.flags_ &= static_cast<std::uint8_t>(~Component::kActivated);
        c.life_->SetRunning(false);
        if (c.hadRoutine_) routines_.StopAll(c.life_);
        SafeCall(c, "OnDeactivate", [&c] { c.OnDeactivate(); });
    }
    if (c.flags_ & Component::kCreated) SafeCall(c, "OnDestroy", [&c] { c.OnDestroy(); });
    c.life_->End();
    if (c.hadRoutine_) routines_.StopAll(c.life_);
    Unlist({&c});
    // This frees the component, so c must not be used afterwards; object was fetched at the start
    // for this reason.
    std::erase_if(object.components_, [&c](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    NoteFindableChange();
    CompactLists();
}

void World::ProcessDestroys() {
    // Hooks run by a round can queue further requests, so rounds repeat until none are left.
    while (!destroyRequests_.empty()) {
        std::vector<DestroyRequest> requests;
        requests.swap(destroyRequests_);
        std::vector<Object*> roots;
        for (const DestroyRequest& r : requests) {
            auto life = r.life.lock();
            // The raw pointers in a request may dangle by now, so the life is checked before
            // either is followed. This also drops repeated requests for a component destroyed
            // earlier in the round.
            if (!life || !life->Alive()) continue;
            if (r.object) {
                if (!r.object->destroyed_) roots.push_back(r.object);
            } else if (r.component && !r.component->object_->destroyed_) {
                // Components go at once, in request order, while objects are gathered and
                // destroyed together after them, so their hooks run in one creation order across
                // the requested roots.
                DestroyComponentNow(*r.component);
            }
        }
        DestroyObjectsNow(roots);
    }
}

}  // namespace echo
