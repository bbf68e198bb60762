/*
 * Copies an object tree in two passes inside one creation batch. The first walks the source depth
 * first, making objects and components and recording originals beside their copies; the second
 * goes over the new components and swaps recorded originals for copies in their references. The
 * batch ends last, so activation hooks meet references that are already remapped.
 */
#include "platform/core/template_copy.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/type_info.h"
#include "platform/core/world.h"

namespace echo {

namespace {

class CopyMap : public RefRemapper {
public:
    Object* MapObject(Object* original) const override {
        auto it = objects.find(original);
        // A miss returns the argument, so null and references to objects outside the tree stay as
        // they are.
        return it == objects.end() ? original : it->second;
    }
    Component* MapComponent(Component* original) const override {
        auto it = components.find(original);
        return it == components.end() ? original : it->second;
    }

    std::unordered_map<Object*, Object*> objects;
    std::unordered_map<Component*, Component*> components;
    std::vector<Component*> copies;
};

Object* CopyTree(const Object& src, Scene& scene, Object* parent, CopyMap& map) {
    Object* copy = scene.CreateObject(src.Name(), parent);
    copy->SetTag(src.Tag());
    copy->SetLayer(src.Layer());
    Transform& t = copy->GetTransform();
    const Transform& s = src.GetTransform();
    t.SetLocalPosition(s.LocalPosition());
    t.SetLocalRotation(s.LocalRotation());
    t.SetLocalScale(s.LocalScale());
    map.objects[const_cast<Object*>(&src)] = copy;
    for (const auto& component : src.Components()) {
        if (component->IsDestroyed()) continue;
        const TypeInfo& type = component->Type();
        if (!type.create) {
            LogError("template copy of \"" + src.Path() + "\": component " + type.name +
                     " has no reflection and is left out");
            continue;
        }
        std::unique_ptr<Component> made = type.create();
        // References copied here still point into the source tree until the remap pass.
        type.CopyFields(*made, *component);
        made->SetEnabled(component->Enabled());
        Component* added = copy->AddComponent(std::move(made));
        map.components[component.get()] = added;
        map.copies.push_back(added);
    }
    for (const Object* child : src.Children()) {
        if (!child->IsDestroyed()) CopyTree(*child, scene, copy, map);
    }
    // Own flag last, so the subtree is complete before its activation state changes.
    copy->SetActive(src.ActiveSelf());
    return copy;
}

}  // namespace

Object* CloneHierarchy(const Object& templ, Scene& scene, Object* parent) {
    World& world = scene.GetWorld();
    world.BeginCreationBatch();
    CopyMap map;
    Object* root = CopyTree(templ, scene, parent, map);
    // Has to wait for the whole tree: a component on the first child may refer to an object under
    // the second, which has no map entry until that branch is copied.
    for (Component* copy : map.copies) {
        const TypeInfo& type = copy->Type();
        if (type.HasRefs()) type.RemapRefs(*copy, map);
    }
    world.EndCreationBatch();
    return root;
}

}  // namespace echo
