// The World's scenes, objects, find and template copies (the frame loop is in frame_loop.cpp).

#include "platform/core/world.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/core/template_copy.h"

#if __has_include("platform/core/scene_file.h")
#include "platform/core/scene_file.h"
// Set only when the scene-file header is found; without it BuildScene still looks for files but
// answers a match with an Error.
#define ECHO_HAVE_SCENE_FILES 1
#endif

namespace echo {

World::World(Clock* clock) : clock_(clock) {
    // A null clock makes the world own a SystemClock; a clock passed in is only borrowed, so the
    // caller must keep it alive.
    if (!clock_) {
        ownClock_ = std::make_unique<SystemClock>();
        clock_ = ownClock_.get();
    }
}

World::~World() {
    loadRequests_.clear();
    // Later scenes first, so a level's shared scene goes before the level itself.
    while (!scenes_.empty()) UnloadNow(*scenes_.back(), true);
    persistent_ = nullptr;
    if (templateScene_) UnloadNow(*templateScene_, false);
    // Cleared after the unloading above, because hooks run there may still queue destroy requests
    // or start routines.
    destroyRequests_.clear();
    routines_.Clear();
}

void World::SetClock(Clock* clock) {
    if (clock) {
        // The pointer moves to the new clock before the owned one is freed, so clock_ never
        // dangles. Null leaves the current clock in place.
        clock_ = clock;
        ownClock_.reset();
    }
}

// --- scenes ---------------------------------------------------------------------------------------

void World::AddSceneDirectory(std::string path) {
    sceneDirs_.push_back(std::move(path));
}

void World::RegisterSceneBuilder(std::string name, SceneBuilder builder) {
    // Registering a name again replaces its earlier builder.
    builders_[std::move(name)] = std::move(builder);
}

// A registered builder wins over files. Otherwise directories are tried in the order they were
// added and the first match decides: "Level1" with directory "scenes" gives scenes/Level1.json. If
// that file fails to load, its Error is returned and later directories are not tried.
Result<void> World::BuildScene(std::string_view name, Scene& scene) {
    if (auto it = builders_.find(name); it != builders_.end()) {
        try {
            it->second(scene);
        } catch (const std::exception& e) {
            return Error{"scene \"" + std::string(name) + "\": " + e.what()};
        }
        return Ok();
    }
    for (const std::string& dir : sceneDirs_) {
        const std::filesystem::path file = std::filesystem::path(dir) / (std::string(name) + ".json");
        // The error_code form does not throw, so a directory that is missing or unreadable just
        // counts as no match.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        scene.filePath_ = file.string();
#ifdef ECHO_HAVE_SCENE_FILES
        return LoadSceneFile(*this, scene, scene.filePath_);
#else
        return Error{"scene \"" + std::string(name) + "\": scene files cannot be read in this build"};
#endif
    }
    return Error{"scene \"" + std::string(name) + "\" not found"};
}

Result<Scene*> World::LoadScene(std::string_view name, LoadMode mode) {
    // Replacing scenes now would free objects whose code is still running, so the load is queued.
    // The Error returned here means "not yet", not that the load failed. An Additive load goes
    // ahead even inside game code.
    if (mode == LoadMode::Single && InGameCode()) {
        RequestLoadScene(std::string(name), mode);
        return Error{"scene \"" + std::string(name) + "\" is loaded at the end of the frame"};
    }
    std::unique_ptr<Scene> owned(new Scene(*this, std::string(name)));
    Scene* scene = owned.get();
    scenes_.push_back(std::move(owned));
    NoteFindableChange();
    // An outer batch may already be open, so only entries from this index on can belong to the new
    // scene.
    const std::size_t batchMark = batchComponents_.size();
    BeginCreationBatch();
    Result<void> built = BuildScene(name, *scene);
    if (!built.ok()) {
        // Nothing half-loaded stays: free what was made, without hooks.
        for (std::size_t i = batchMark; i < batchComponents_.size(); ++i) {
            // The entries are nulled before UnloadNow frees the components they point to.
            // Components made for other scenes stay in the batch.
            if (batchComponents_[i] && &batchComponents_[i]->GetScene() == scene) batchComponents_[i] = nullptr;
        }
        UnloadNow(*scene, false);
        EndCreationBatch();
        LogError("LoadScene failed: " + built.error().message);
        return built.error();
    }
    // Old scenes go only after the new one is built, so a failed Single load leaves them
    // untouched.
    if (mode == LoadMode::Single) {
        std::vector<Scene*> old;
        for (const auto& s : scenes_) {
            if (s.get() != scene && s.get() != persistent_) old.push_back(s.get());
        }
        // The pointers were gathered first because UnloadNow erases from scenes_. With scenes A, B
        // and the new one, B is unloaded before A; the persistent scene stays.
        for (auto it = old.rbegin(); it != old.rend(); ++it) UnloadNow(**it, true);
        active_ = scene;
    } else if (!active_ || active_ == persistent_) {
        active_ = scene;
    }
    // Closing the batch last lets the new components' held-back hooks run with the old scenes gone
    // and active_ set.
    EndCreationBatch();
    return scene;
}

void World::RequestLoadScene(std::string name, LoadMode mode) {
    loadRequests_.push_back(LoadRequest{std::move(name), mode, nullptr});
}

void World::ProcessLoadRequests() {
    while (!loadRequests_.empty()) {
        std::vector<LoadRequest> requests;
        // Loading can queue further requests, so the list is swapped out before it is walked; the
        // outer loop picks up the new ones in another round.
        requests.swap(loadRequests_);
        for (LoadRequest& r : requests) {
            if (r.unload) {
                // An earlier request may have removed this scene already, so the pointer is looked
                // up in scenes_ before it is used.
                auto it = std::find_if(scenes_.begin(), scenes_.end(),
                                       [&r](const std::unique_ptr<Scene>& s) { return s.get() == r.unload; });
                if (it != scenes_.end()) UnloadNow(*r.unload, true);
                continue;
            }
            (void)LoadScene(r.name, r.mode);  // failures are logged by LoadScene
        }
    }
}

Scene& World::CreateScene(std::string name) {
    std::unique_ptr<Scene> owned(new Scene(*this, std::move(name)));
    Scene* scene = owned.get();
    scenes_.push_back(std::move(owned));
    NoteFindableChange();
    if (!active_ || active_ == persistent_) active_ = scene;
    return *scene;
}

void World::UnloadScene(Scene& scene) {
    if (&scene == templateScene_.get()) return;
    if (InGameCode()) {
        // With the scene pointer set, ProcessLoadRequests ignores the name and mode.
        loadRequests_.push_back(LoadRequest{{}, LoadMode::Additive, &scene});
        return;
    }
    UnloadNow(scene, true);
}

// Ends a scene at once and frees it, so the reference is invalid afterwards. With hooks, its roots
// go through DestroyObjectsNow; without, objects and components are only marked destroyed, their
// life_ ended and their routines stopped.
void World::UnloadNow(Scene& scene, bool runHooks) {
    scene.loaded_ = false;
    if (runHooks) {
        std::vector<Object*> roots = scene.roots_;
        DestroyObjectsNow(roots);
    } else {
        std::vector<Component*> comps;
        for (const auto& o : scene.objects_) {
            o->destroyed_ = true;
            o->life_->End();
            for (const auto& c : o->components_) {
                c->flags_ |= Component::kDestroyed;
                NoteFindableChange();
                c->life_->End();
                if (c->hadRoutine_) routines_.StopAll(c->life_);
                comps.push_back(c.get());
            }
        }
        // Must come before the scene is freed below, or the world's lists would keep pointers to
        // dead components.
        Unlist(comps);
        CompactLists();
    }
    // The template store is held outside scenes_ and is never the active scene, so nothing below
    // applies to it.
    if (&scene == templateScene_.get()) {
        templateScene_.reset();
        return;
    }
    if (persistent_ == &scene) persistent_ = nullptr;
    if (active_ == &scene) active_ = nullptr;
    std::erase_if(scenes_, [&scene](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    NoteFindableChange();
    // Falls back to the earliest remaining scene that is not the persistent one. If there is none,
    // active_ stays null until a scene is created or loaded.
    if (!active_) {
        for (const auto& s : scenes_) {
            if (s.get() != persistent_) {
                active_ = s.get();
                break;
            }
        }
    }
}

void World::SetActiveScene(Scene& scene) {
    // Ignores a scene that is being unloaded and the inert template scene.
    if (scene.loaded_ && !scene.inert_) active_ = &scene;
}

Scene* World::FindScene(std::string_view name) const {
    for (const auto& s : scenes_) {
        // If several scenes share a name, the earliest in scenes_ is returned.
        if (s->Name() == name) return s.get();
    }
    return nullptr;
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

Scene& World::PersistentScene() {
    if (!persistent_) {
        std::unique_ptr<Scene> owned(new Scene(*this, std::string(kKeptAcrossLoadsScene)));
        persistent_ = owned.get();
        scenes_.push_back(std::move(owned));
        NoteFindableChange();
    }
    return *persistent_;
}

void World::KeepAcrossLoads(Object& root) {
    if (root.destroyed_ || root.scene_->inert_) return;
    // Only roots can move, so a child is detached first: its own subtree moves, while its former
    // parent stays behind.
    if (root.parent_) root.SetParent(nullptr, true);
    Scene& target = PersistentScene();
    if (root.scene_ == &target) return;
    auto& roots = root.scene_->roots_;
    roots.erase(std::find(roots.begin(), roots.end(), &root));
    MoveSubtree(root, target);
    target.roots_.push_back(&root);
}

Scene& World::TemplateScene() {
    if (!templateScene_) {
        // Not added to scenes_, so the find methods, LoadedScenes and a Single load's unloading
        // pass over templates.
        templateScene_.reset(new Scene(*this, "Templates"));
        templateScene_->inert_ = true;
    }
    return *templateScene_;
}

// Hands ownership of each object from source to target while the parent and child links stay as
// they are. The roots_ lists are left to the caller, as KeepAcrossLoads does.
void World::MoveSubtree(Object& root, Scene& target) {
    Scene& source = *root.scene_;
    std::vector<Object*> stack{&root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        target.Adopt(source.Release(o));
        for (Object* child : o->children_) stack.push_back(child);
    }
}

Scene& World::EnsureActiveScene() {
    if (!active_) CreateScene("Untitled");
    return *active_;
}

// --- objects --------------------------------------------------------------------------------------

Object* World::CreateObject(std::string name) {
    return EnsureActiveScene().CreateObject(std::move(name));
}

void World::Destroy(Object* object) {
    if (!object || object->IsDestroyed()) return;
    object->destroyPending_ = true;
    // Components read as destroyed from now on, so lookups skip them until the end of the frame.
    destroyRequests_.push_back(DestroyRequest{object, nullptr, object->life_});
}

void World::Destroy(Component* component) {
    if (!component || !component->object_ || component->IsDestroyed()) return;
    component->flags_ |= Component::kDestroyPending;
    destroyRequests_.push_back(DestroyRequest{nullptr, component, component->life_});
}

void World::DestroyImmediate(Object* object) {
    // Tests destroyed_ alone, so outside game code an object already queued by Destroy is still
    // destroyed now.
    if (!object || object->destroyed_) return;
    if (InGameCode()) {
        Destroy(object);
        return;
    }
    DestroyObjectsNow({object});
}

// Drops a scene built inside a creation batch, without hooks. The batch stays open, so whoever
// began it must still end it.
void World::DiscardCreationBatch(Scene& scene) {
    for (Component*& c : batchComponents_) {
        if (c && &c->GetScene() == &scene) c = nullptr;
    }
    UnloadNow(scene, false);
}

Object* World::Instantiate(const Object& templ, Object* parent) {
    if (templ.destroyed_) return nullptr;
    // A destroyed parent counts as none: the copy becomes a root of the active scene. With a live
    // parent it joins that parent's scene, active or not.
    if (parent && parent->destroyed_) parent = nullptr;
    Scene& scene = parent ? *parent->scene_ : EnsureActiveScene();
    return CloneHierarchy(templ, scene, parent);
}

Object* World::Instantiate(const Object& templ, const glm::vec3& position, const glm::quat& rotation, Object* parent) {
    if (templ.destroyed_) return nullptr;
    if (parent && parent->destroyed_) parent = nullptr;
    Scene& scene = parent ? *parent->scene_ : EnsureActiveScene();
    // The outer batch holds the copies' hooks back until they stand at their place.
    BeginCreationBatch();
    Object* copy = CloneHierarchy(templ, scene, parent);
    // The values are world placement even under a parent: with an unrotated, unscaled parent at
    // (10, 0, 0), position (3, 1, 0) gives local position (-7, 1, 0).
    copy->transform_.SetWorldPositionAndRotation(position, rotation);
    EndCreationBatch();
    return copy;
}

// --- find -----------------------------------------------------------------------------------------

Object* World::FindObject(std::string_view name) const {
    for (const auto& scene : scenes_) {
        for (const auto& o : scene->objects_) {
            // Compares the plain name, not a path, and skips objects that are inactive themselves
            // or through a parent.
            if (o->activeInHierarchy_ && o->name_ == name) return o.get();
        }
    }
    return nullptr;
}

Object* World::FindWithTag(std::string_view tag) const {
    for (const auto& scene : scenes_) {
        for (const auto& o : scene->objects_) {
            if (o->activeInHierarchy_ && o->tag_ == tag) return o.get();
        }
    }
    return nullptr;
}

std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (const auto& scene : scenes_) {
        for (const auto& o : scene->objects_) {
            // Matches come in scene order, then in each scene's object order; no match gives an
            // empty list.
            if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
        }
    }
    return out;
}

}  // namespace echo
