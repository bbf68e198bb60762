#pragma once
// The world: loaded scenes, the clock, delayed calls and routines, and the frame loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/base/result.h"
#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/schedule/routine_runner.h"
#include "platform/schedule/scheduler.h"

namespace echo {

/// How LoadScene treats the scenes already loaded.
enum class LoadMode {
    Single,    ///< unloads every loaded scene (their objects get OnDestroy) and makes the new one active
    Additive,  ///< keeps the loaded scenes and the active one
};

/// Reads input at the very start of each frame (the input folder plugs in here).
class InputPoller {
public:
    virtual ~InputPoller() = default;
    /// Called once per frame before anything else.
    virtual void PollInput(World& world) = 0;
};

/// The physics engine's part of each fixed step (the physics folder plugs in here).
class PhysicsHooks {
public:
    virtual ~PhysicsHooks() = default;
    /// Advances the simulation by stepSeconds; called after every component's OnPhysicsStep.
    virtual void Simulate(World& world, double stepSeconds) = 0;
    /// Calls OnTriggerEnter/OnTriggerLeave for this step's trigger changes; called after Simulate.
    virtual void DispatchTriggers(World& world) = 0;
};

/// Draws the frame (the render folder plugs in here).
class Renderer {
public:
    virtual ~Renderer() = default;
    /// Called once per frame after OnLateFrame.
    virtual void Render(World& world) = 0;
};

/// An engine service advanced once per frame by the frame loop (the audio device, later the HTTP
/// client's polling); registered with World::AddFrameService.
class FrameService {
public:
    virtual ~FrameService() = default;
    /// Called once per frame as the frame's last step, with the frame time in seconds (after the cap
    /// and time scale).
    virtual void Tick(World& world, double frameSeconds) = 0;
};

/// Builds a scene in code (used instead of a scene file for a registered name).
using SceneBuilder = std::function<void(Scene&)>;

/// The name of the scene that holds the objects kept across single loads (never the active one).
inline constexpr std::string_view kKeptAcrossLoadsScene = "KeepAcrossLoads";

/// Owns the loaded scenes and runs frames. Main thread only.
///
/// Frame order: poll input → fixed physics steps (0.02 s from an accumulator; per step OnPhysicsStep,
/// Simulate, DispatchTriggers) → due delayed/repeated calls → OnFrame → routines waiting a frame,
/// seconds or a condition → OnLateFrame → render → end-of-frame routines → deferred destroys →
/// requested scene loads → frame services (in the order added). Frame time is the clock's frame
/// delta capped at 0.333 s. Pending OnStart
/// calls run before the physics steps, before each step and before OnFrame. Exceptions thrown by
/// hooks are logged as errors and never leave Frame().
class World {
public:
    /// Fixed physics step in seconds.
    static constexpr double kFixedDeltaTime = 0.02;
    /// Longest frame time in seconds.
    static constexpr double kMaxFrameTime = 0.333;

    /// A world reading clock (not owned; must outlive the world); nullptr uses an own SystemClock.
    explicit World(Clock* clock = nullptr);
    /// Unloads every scene (OnDeactivate/OnDestroy run) and drops every call and routine.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- frame loop --------------------------------------------------------------------------------
    /// Runs one frame (see the class comment).
    void Frame();
    /// Game time in seconds: the sum of frame times so far.
    double GameTime() const { return gameTime_; }
    /// This frame's time in seconds (after the cap and time scale).
    double FrameTime() const { return frameTime_; }
    /// The fixed physics step, 0.02 s.
    double FixedDeltaTime() const { return kFixedDeltaTime; }
    /// Number of frames begun.
    std::uint64_t FrameCount() const { return frameCount_; }
    /// Number of physics steps run.
    std::uint64_t PhysicsStepCount() const { return stepCount_; }
    /// True while Frame() runs.
    bool InFrame() const { return inFrame_; }
    /// Multiplies frame times (1 by default; 0 pauses game time and physics).
    void SetTimeScale(double scale) { timeScale_ = scale < 0.0 ? 0.0 : scale; }
    /// The time scale.
    double TimeScale() const { return timeScale_; }
    /// The clock read by this world.
    Clock& GetClock() const { return *clock_; }
    /// Replaces the clock (not owned).
    void SetClock(Clock* clock);

    /// Sets the input hook (not owned; nullptr removes it).
    void SetInputPoller(InputPoller* poller) { input_ = poller; }
    /// Sets the physics hooks (not owned; nullptr removes them).
    void SetPhysics(PhysicsHooks* physics) { physics_ = physics; }
    /// The physics hooks, or nullptr.
    PhysicsHooks* Physics() const { return physics_; }
    /// Sets the renderer (not owned; nullptr removes it).
    void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
    /// The renderer, or nullptr.
    Renderer* GetRenderer() const { return renderer_; }

    /// Adds service (not owned; it must outlive the world or be removed) to be ticked at the end of
    /// every frame; adding one twice ticks it once.
    void AddFrameService(FrameService* service);
    /// Removes service; unknown services are ignored. Safe from inside a tick.
    void RemoveFrameService(FrameService* service);

    /// Delayed and repeated calls in game time.
    Scheduler& GetScheduler() { return scheduler_; }
    /// Routines of components.
    RoutineRunner& Routines() { return routines_; }

    // --- scenes ------------------------------------------------------------------------------------
    /// Adds a folder where scene files are looked up: scene NAME is <dir>/<NAME>.json in the first folder
    /// that has it.
    void AddSceneDirectory(std::string path);
    /// The scene folders in lookup order.
    const std::vector<std::string>& SceneDirectories() const { return sceneDirs_; }
    /// Registers a scene made in code under name (it wins over a file of the same name).
    void RegisterSceneBuilder(std::string name, SceneBuilder builder);
    /// Loads scene name now. Single: unloads all loaded scenes (except the keep-across-loads one) after
    /// the new scene was built, and makes it active. Additive: keeps them; the new one becomes active only
    /// when no scene is active. New objects get OnCreate/OnActivate after every object of the scene
    /// exists, in creation order. A missing or bad scene returns an Error (logged) and changes nothing.
    /// A Single load called from a component hook would free the caller, so it is turned into a
    /// request for the end of the frame and returns an Error saying so.
    Result<Scene*> LoadScene(std::string_view name, LoadMode mode = LoadMode::Single);
    /// Loads scene name at the end of the current frame (or of the next frame when called between
    /// frames). Several requests run in the order made; a failure is logged.
    void RequestLoadScene(std::string name, LoadMode mode = LoadMode::Single);
    /// Creates an empty scene (additively; active when none is).
    Scene& CreateScene(std::string name);
    /// Unloads one scene: its objects get OnDeactivate/OnDestroy and are freed; at once, or at the end
    /// of the frame when called from a component hook.
    void UnloadScene(Scene& scene);
    /// The active scene, or nullptr when none is loaded.
    Scene* ActiveScene() const { return active_; }
    /// Makes a loaded scene the active one.
    void SetActiveScene(Scene& scene);
    /// The loaded scene named name, or nullptr.
    Scene* FindScene(std::string_view name) const;
    /// Loaded scenes in load order.
    std::vector<Scene*> LoadedScenes() const;
    /// Moves a root object (with its subtree) into the scene that single loads never unload.
    void KeepAcrossLoads(Object& root);
    /// A scene outside the loaded list that holds template objects: they keep their own active flags
    /// but are never active in the hierarchy, get no hooks and are not found by Find. Copies made
    /// with Instantiate land in a loaded scene and behave normally.
    Scene& TemplateScene();

    // --- objects -----------------------------------------------------------------------------------
    /// Creates an active root object in the active scene (an "Untitled" scene is made when none exists).
    Object* CreateObject(std::string name);
    /// Requests destruction of object and its subtree at the end of the frame (at the end of the
    /// next frame when called outside a frame). Null or already destroyed objects are ignored.
    void Destroy(Object* object);
    /// Requests destruction of one component at the end of the frame.
    void Destroy(Component* component);
    /// Destroys object and its subtree now (OnDeactivate/OnDestroy run); called from a component hook
    /// it falls back to Destroy (end of frame), so a running hook is never freed.
    void DestroyImmediate(Object* object);
    /// Copies templ and its subtree (names, tags, layers, active flags, transforms, components with their
    /// reflected fields; references into the copied subtree are remapped to the copies) as the last child
    /// of parent (nullptr: a root of parent's scene or of the active scene). The copy keeps templ's local
    /// placement. Hooks run for the copies after the whole copy exists. Scene-file templates are
    /// copied the same way (CloneHierarchy).
    Object* Instantiate(const Object& templ, Object* parent = nullptr);
    /// Like Instantiate, then places the copy at world position and rotation.
    Object* Instantiate(const Object& templ, const glm::vec3& position, const glm::quat& rotation,
                        Object* parent = nullptr);

    // --- find (active objects of all loaded scenes, scenes in load order, objects in creation order) ----
    /// The first component of type T, or nullptr.
    template <class T>
    T* Find() const;
    /// Every component of type T.
    template <class T>
    std::vector<T*> FindAll() const;
    /// The first active object named name, or nullptr.
    Object* FindObject(std::string_view name) const;
    /// The first active object tagged tag, or nullptr.
    Object* FindWithTag(std::string_view tag) const;
    /// Every active object tagged tag.
    std::vector<Object*> FindAllWithTag(std::string_view tag) const;

    /// Holds back OnCreate/OnActivate for objects and components created until the matching
    /// EndCreationBatch (nesting counts); scene loaders and copies use it so hooks see every object.
    void BeginCreationBatch();
    /// Ends a batch; at the outermost end runs the held-back hooks in creation order.
    void EndCreationBatch();
    /// Frees the objects and components created in the open batch (a failed load); no hooks run.
    void DiscardCreationBatch(Scene& scene);

    /// Calls OnTriggerEnter(other) on target's components in order (for physics hooks): skipped while
    /// target is inactive, for destroyed components and for components added meanwhile; exceptions are
    /// logged.
    void SendTriggerEnter(Object& target, Object& other);
    /// Calls OnTriggerLeave(other) on target's components, as SendTriggerEnter.
    void SendTriggerLeave(Object& target, Object& other);

    /// Number of components listed for OnFrame (for tests and benchmarks).
    std::size_t FrameListSize() const { return frameList_.size(); }

private:
    friend class Object;
    friend class Scene;
    friend class Component;

    struct LoadRequest {
        std::string name;
        LoadMode mode;
        Scene* unload = nullptr;  // an unload request instead of a load
    };
    struct DestroyRequest {
        Object* object = nullptr;
        Component* component = nullptr;
        std::weak_ptr<LifeToken> life;
    };

    std::uint64_t NextSeq() { return ++seq_; }
    void Register(Component& component);   // called by Object::AddComponent
    void ActivationChanged(Object& root);  // the root's active-in-hierarchy may have changed
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void QueueStart(Component& c);
    void RunPendingStarts();
    void DispatchPhysicsStep();
    void DispatchFrame();
    void DispatchLateFrame();
    void TickServices();
    void ProcessDestroys();
    void ProcessLoadRequests();
    void DestroyObjectsNow(const std::vector<Object*>& roots);
    void DestroyComponentNow(Component& c);
    void Unlist(const std::vector<Component*>& dead);
    void CompactLists();
    Scene& EnsureActiveScene();
    Scene& PersistentScene();
    void MoveSubtree(Object& root, Scene& target);
    void UnloadNow(Scene& scene, bool runHooks);
    Result<void> BuildScene(std::string_view name, Scene& scene);
    template <class Fn>
    void SafeCall(Component& c, const char* hook, Fn&& fn);

    Clock* clock_ = nullptr;
    std::unique_ptr<Clock> ownClock_;
    InputPoller* input_ = nullptr;
    PhysicsHooks* physics_ = nullptr;
    Renderer* renderer_ = nullptr;
    std::vector<FrameService*> services_;
    Scheduler scheduler_;
    RoutineRunner routines_;

    double gameTime_ = 0.0;
    double frameTime_ = 0.0;
    double accumulator_ = 0.0;
    double timeScale_ = 1.0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t stepCount_ = 0;
    std::uint64_t seq_ = 0;
    bool inFrame_ = false;
    int dispatchDepth_ = 0;
    bool listsDirty_ = false;

    std::vector<std::unique_ptr<Scene>> scenes_;  // load order
    // FindAll's last answer per type (as T* kept in void*), valid while FindableRevision stays.
    struct FoundList {
        std::uint64_t revision = ~0ull;
        std::vector<void*> found;
    };
    mutable std::unordered_map<std::type_index, FoundList> foundByType_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    std::unique_ptr<Scene> templateScene_;
    int hookDepth_ = 0;       // > 0 while a component hook runs
    bool frameTail_ = false;  // the frame's deferred destroys and scene loads are running
    // True while game code may be on the stack (hooks, delayed calls, routines, plug-ins).
    bool InGameCode() const { return hookDepth_ > 0 || (inFrame_ && !frameTail_); }
    std::vector<std::string> sceneDirs_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::vector<LoadRequest> loadRequests_;
    std::vector<DestroyRequest> destroyRequests_;

    // Flat per-hook lists in creation order; nulls mark removed entries until compaction.
    std::vector<Component*> physicsList_;
    std::vector<Component*> frameList_;
    std::vector<Component*> lateList_;
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> runningStarts_;  // the OnStart round in progress

    int batchDepth_ = 0;
    std::vector<Component*> batchComponents_;  // added in the open batch, creation order
    std::vector<Component*> runningBatch_;     // the batch whose hooks are running
};

template <class T>
T* World::Find() const {
    for (const auto& scene : scenes_) {
        for (const auto& object : scene->Objects()) {
            if (!object->ActiveInHierarchy()) continue;
            if (T* found = object->template GetComponent<T>()) return found;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindAll() const {
    // A crowd is tens of thousands of objects: the scan is kept until something it reads changes.
    FoundList& list = foundByType_[std::type_index(typeid(T))];
    if (list.revision != FindableRevision()) {
        list.found.clear();
        for (const auto& scene : scenes_) {
            for (const auto& object : scene->Objects()) {
                if (!object->ActiveInHierarchy()) continue;
                for (T* found : object->template GetComponents<T>()) list.found.push_back(found);
            }
        }
        list.revision = FindableRevision();
    }
    std::vector<T*> out;
    out.reserve(list.found.size());
    for (void* found : list.found) out.push_back(static_cast<T*>(found));
    return out;
}

}  // namespace echo
