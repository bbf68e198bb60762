#pragma once
// Scene objects: a name, a tag, a physics layer, an own active flag, a parent with ordered children,
// a transform and the components that give the object its behaviour.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/transform.h"
#include "platform/schedule/lifetime.h"

namespace echo {

/// Moves whenever what World::FindAll could return may have changed anywhere (an object created,
/// destroyed or switched on or off, a component added or removed, a scene loaded or unloaded).
std::uint64_t FindableRevision();
/// Moves FindableRevision; called by the core at each of those changes.
void NoteFindableChange();

class Component;
class Scene;
class World;

/// One object of a scene. Created by Scene::CreateObject / World::CreateObject / World::Instantiate
/// and owned by its scene; destroyed through World::Destroy (at the end of the frame).
/// An object is active in the hierarchy when it and all its parents are active.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    /// Objects freed on this thread so far: raw object pointers cached while it stays the same
    /// still point at live objects (the animation rig asks its bones' handles only when it moves).
    static std::uint64_t FreedCount();

    /// The object's name ("PlayerStart").
    const std::string& Name() const { return name_; }
    /// Renames the object.
    void SetName(std::string name) { name_ = std::move(name); }
    /// The object's tag ("" when untagged).
    const std::string& Tag() const { return tag_; }
    /// Sets the tag.
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    /// True when the tag is exactly tag.
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// Physics layer slot, 0..31.
    int Layer() const { return layer_; }
    /// Sets the physics layer slot (asserts 0..31; out-of-range values are clamped in release builds).
    void SetLayer(int layer);

    /// Sets the own active flag; activation hooks run at once for the subtree whose
    /// active-in-hierarchy state changes.
    void SetActive(bool active);
    /// The own active flag.
    bool ActiveSelf() const { return activeSelf_; }
    /// True when this object and all its parents are active.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// True once destruction has been requested (it takes effect at the end of the frame).
    bool IsDestroyed() const { return destroyPending_ || destroyed_; }

    /// The parent, or nullptr for a root object.
    Object* Parent() const { return parent_; }
    /// Makes parent (nullptr: root of this object's scene) the parent, as its last child. With keepWorld
    /// the world position, rotation and scale stay; otherwise the local values stay. A parent in another
    /// scene moves this subtree into that scene. Parenting under itself or a descendant is refused
    /// (returns false).
    bool SetParent(Object* parent, bool keepWorld = true);
    /// Children in sibling order.
    const std::vector<Object*>& Children() const { return children_; }
    /// Number of children.
    int ChildCount() const { return static_cast<int>(children_.size()); }
    /// The child at index (asserts in range).
    Object* Child(int index) const;
    /// The first direct child named name, or nullptr.
    Object* FindChild(std::string_view name) const;
    /// The descendant at a relative path "A/B/C" (first match by name at each level), or nullptr.
    Object* FindByPath(std::string_view path) const;
    /// True when ancestor is this object or one of its parents.
    bool IsDescendantOf(const Object* ancestor) const;
    /// Position among the parent's children (or the scene's root objects).
    int SiblingIndex() const;
    /// Moves this object to index among its siblings (clamped).
    void SetSiblingIndex(int index);
    /// Moves this object to the end of its siblings.
    void SetAsLastSibling();
    /// Moves this object to the front of its siblings.
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    /// Names from the scene root down to this object, joined by '/' ("Canvas/Panel/Text").
    std::string Path() const;

    /// The object's placement.
    Transform& GetTransform() { return transform_; }
    /// The object's placement.
    const Transform& GetTransform() const { return transform_; }

    /// Adds a new component of type T (default-constructed); hooks run as for any added component.
    template <class T>
    T* AddComponent();
    /// Adds component (which must not be on an object yet) and returns it. If the object is active in
    /// the hierarchy, OnCreate and OnActivate run at once (unless inside a scene load or copy, where
    /// they wait for its end).
    Component* AddComponent(std::unique_ptr<Component> component);
    /// The first component of type T (or derived), or nullptr (components stay until their destruction
    /// takes effect at the end of the frame).
    template <class T>
    T* GetComponent() const;
    /// Every component of type T (or derived) in order.
    template <class T>
    std::vector<T*> GetComponents() const;
    /// The first T on this object or its descendants (depth first, sibling order); inactive objects
    /// are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    /// Every T on this object and its descendants (depth first).
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// The first T on this object or its parents (nearest first).
    template <class T>
    T* GetComponentInParent() const;
    /// Every component in the order added.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// The scene that owns this object.
    Scene& GetScene() const { return *scene_; }
    /// The world of this object's scene.
    World& GetWorld() const;
    /// This object's liveness token: ends at destruction; "running" while active in the hierarchy.
    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    /// Creation order in the world (smaller was created earlier).
    std::uint64_t CreationIndex() const { return seq_; }

private:
    friend class Scene;
    friend class World;
    friend class Component;
    Object(Scene& scene, std::string name, std::uint64_t seq);

    std::vector<Object*>& SiblingList();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    Transform transform_;
    std::string name_;
    std::string tag_;
    Scene* scene_;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<LifeToken> life_;
    std::uint64_t seq_;
    std::uint8_t layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool destroyed_ = false;
};

}  // namespace echo

#include "platform/core/component.h"

namespace echo {

template <class T>
T* Object::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from echo::Component");
    return static_cast<T*>(AddComponent(MakeComponent<T>()));
}

template <class T>
T* Object::GetComponent() const {
    for (const auto& component : components_) {
        if (component->flags_ & Component::kDestroyed) continue;
        if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
    std::vector<T*> out;
    for (const auto& component : components_) {
        if (component->flags_ & Component::kDestroyed) continue;
        if (auto* typed = dynamic_cast<T*>(component.get())) out.push_back(typed);
    }
    return out;
}

template <class T>
void Object::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& component : components_) {
        if (component->flags_ & Component::kDestroyed) continue;
        if (auto* typed = dynamic_cast<T*>(component.get())) {
            out.push_back(typed);
            if (firstOnly) return;
        }
    }
    for (const Object* child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* Object::GetComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_) {
        if (T* found = o->GetComponent<T>()) return found;
    }
    return nullptr;
}

}  // namespace echo
