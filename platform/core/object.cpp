/*
 * Keeps objects linked in the scene tree and attaches their components. A root object is listed in
 * its scene's roots_ and a child in its parent's children_; SiblingList picks the right list, so
 * moving and reordering need no separate cases. SetActive and SetParent update the object's own
 * state first and then let World::ActivationChanged work out the consequences. Two counters that
 * only move forward tell callers when cached search results or raw pointers need checking again.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/core/type_info.h"
#include "platform/core/world.h"

namespace echo {

namespace {
std::uint64_t findableRevision = 0;
}  // namespace

std::uint64_t FindableRevision() {
    return findableRevision;
}

void NoteFindableChange() {
    ++findableRevision;
}

Object::Object(Scene& scene, std::string name, std::uint64_t seq)
    : transform_(this), name_(std::move(name)), scene_(&scene), life_(LifeToken::Create()), seq_(seq) {}

namespace {
// Counted per thread, so an object freed on one thread does not move the count read on another.
thread_local std::uint64_t freedObjects = 0;
}  // namespace

Object::~Object() {
    // Components go first, while the object's other members still exist. The token is then ended
    // explicitly because others may share ownership of it, and dropping life_ alone would leave it
    // alive for them.
    components_.clear();
    life_->End();
    ++freedObjects;
}

std::uint64_t Object::FreedCount() {
    return freedObjects;
}

World& Object::GetWorld() const {
    return scene_->GetWorld();
}

void Object::SetLayer(int layer) {
    assert(layer >= 0 && layer < kLayerCount);
    layer_ = static_cast<std::uint8_t>(std::clamp(layer, 0, kLayerCount - 1));
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (destroyed_) return;
    GetWorld().ActivationChanged(*this);
}

// The result depends on parent_ and scene_, so fetch it again after either changes.
std::vector<Object*>& Object::SiblingList() {
    return parent_ ? parent_->children_ : scene_->roots_;
}

bool Object::IsDescendantOf(const Object* ancestor) const {
    for (const Object* o = this; o; o = o->parent_) {
        if (o == ancestor) return true;
    }
    return false;
}

bool Object::SetParent(Object* parent, bool keepWorld) {
    if (parent == parent_) return true;
    // IsDescendantOf starts at the object itself, so this also refuses making an object its own
    // parent.
    if (destroyed_ || (parent && (parent->IsDescendantOf(this) || parent->destroyed_))) return false;
    if (parent && parent->scene_->inert_ != scene_->inert_) return false;
    const glm::vec3 worldPos = transform_.WorldPosition();
    const glm::quat worldRot = transform_.WorldRotation();
    const glm::vec3 worldScale = transform_.LossyScale();

    // The old list must be fetched before parent_ is cleared, or the search would run in the wrong
    // list.
    auto& oldSiblings = SiblingList();
    oldSiblings.erase(std::find(oldSiblings.begin(), oldSiblings.end(), this));
    parent_ = nullptr;
    if (parent && parent->scene_ != scene_) GetWorld().MoveSubtree(*this, *parent->scene_);
    parent_ = parent;
    SiblingList().push_back(this);

    if (keepWorld) {
        transform_.SetWorldPosition(worldPos);
        transform_.SetWorldRotation(worldRot);
        const glm::vec3 parentScale = parent ? parent->transform_.LossyScale() : glm::vec3(1.0f);
        glm::vec3 local = worldScale;
        // Local scale is world scale divided by the new parent's, per axis: 6 under a parent of 2
        // becomes 3. An axis where the parent is 0 keeps the world value, avoiding a division by
        // zero.
        for (int i = 0; i < 3; ++i) {
            if (parentScale[i] != 0.0f) local[i] = worldScale[i] / parentScale[i];
        }
        transform_.SetLocalScale(local);
    }
    transform_.MarkChanged();
    GetWorld().ActivationChanged(*this);
    return true;
}

Object* Object::Child(int index) const {
    assert(index >= 0 && index < ChildCount());
    return children_[static_cast<std::size_t>(index)];
}

Object* Object::FindChild(std::string_view name) const {
    for (Object* child : children_) {
        if (!child->destroyed_ && child->name_ == name) return child;
    }
    return nullptr;
}

// "A/B" looks up A, then B below it. An empty path gives nullptr, not this object, and "A/" finds
// A.
Object* Object::FindByPath(std::string_view path) const {
    const Object* at = this;
    while (at && !path.empty()) {
        const std::size_t slash = path.find('/');
        at = at->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Object*>(at);
}

int Object::SiblingIndex() const {
    const auto& siblings = const_cast<Object*>(this)->SiblingList();
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Object::SetSiblingIndex(int index) {
    auto& siblings = SiblingList();
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    // The index counts positions after removal: moving A to 1 in [A, B, C] gives [B, A, C], and 3
    // is clamped to 2.
    const int clamped = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + clamped, this);
}

void Object::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(SiblingList().size()));
}

std::string Object::Path() const {
    std::string path = name_;
    for (const Object* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
    return path;
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
    assert(component && !component->object_);
    if (!component || component->object_) return nullptr;
    if (!component->hooksKnown_) {
        const TypeInfo& type = component->Type();
        std::uint8_t hooks = 0;
        if (type.hooks & HookMask::OnPhysicsStep) hooks |= kHookPhysicsStep;
        if (type.hooks & HookMask::OnFrame) hooks |= kHookFrame;
        if (type.hooks & HookMask::OnLateFrame) hooks |= kHookLateFrame;
        component->hooks_ = hooks;
        component->hooksKnown_ = true;
    }
    // Owner, sequence number and list entry are set before Register, so the world receives a fully
    // attached component.
    component->object_ = this;
    component->seq_ = GetWorld().NextSeq();
    Component* raw = component.get();
    components_.push_back(std::move(component));
    NoteFindableChange();
    GetWorld().Register(*raw);
    return raw;
}

}  // namespace echo
