/*
 * Keeps a scene's objects in two lists: objects_ owns them, sorted by seq_, and roots_ points at
 * the parentless ones in sibling order. CreateObject fills both lists. Adopt and Release hand
 * ownership between scenes by editing objects_ alone, so their caller has to keep roots_ and the
 * parent links right. Path lookups start at roots_ and pass the rest of the path to the root
 * found.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo {

Scene::Scene(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Scene::~Scene() {
    // The world has run the hooks already; each object only frees its own components.
    objects_.clear();
}

Object* Scene::CreateObject(std::string name, Object* parent) {
    assert(!parent || parent->scene_ == this);
    // Without asserts a parent from another scene is dropped here; a destroyed parent is dropped
    // in any build. The new object then becomes a root.
    if (parent && (parent->scene_ != this || parent->destroyed_)) parent = nullptr;
    std::unique_ptr<Object> owned(new Object(*this, std::move(name), world_->NextSeq()));
    Object* object = owned.get();
    objects_.push_back(std::move(owned));
    NoteFindableChange();
    if (parent) {
        object->parent_ = parent;
        parent->children_.push_back(object);
        object->activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(object);
        object->activeInHierarchy_ = !inert_;
    }
    object->life_->SetRunning(object->activeInHierarchy_);
    return object;
}

Object* Scene::FindRoot(std::string_view name) const {
    for (Object* root : roots_) {
        if (!root->destroyed_ && root->Name() == name) return root;
    }
    return nullptr;
}

Object* Scene::FindByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    const std::size_t slash = path.find('/');
    Object* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    // For "A/B/C" the first live root "A" is asked for "B/C"; a second root named "A" is not
    // tried.
    return root->FindByPath(path.substr(slash + 1));
}

void Scene::Adopt(std::unique_ptr<Object> object) {
    const std::uint64_t seq = object->seq_;
    // The binary search relies on objects_ being sorted by seq_: among 3, 5 and 9, an object with
    // 7 goes in before the 9.
    auto at = std::upper_bound(objects_.begin(), objects_.end(), seq,
                               [](std::uint64_t s, const std::unique_ptr<Object>& o) { return s < o->seq_; });
    object->scene_ = this;
    objects_.insert(at, std::move(object));
    NoteFindableChange();
}

std::unique_ptr<Object> Scene::Release(Object* object) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [object](const std::unique_ptr<Object>& o) { return o.get() == object; });
    assert(it != objects_.end());
    std::unique_ptr<Object> owned = std::move(*it);
    objects_.erase(it);
    NoteFindableChange();
    return owned;
}

}  // namespace echo
