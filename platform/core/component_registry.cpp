/*
 * Keeps a table from reflected name to type description and builds components through each
 * description's factory. The free functions at the end forward to the one global table.
 */
#include "platform/core/component_registry.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/component.h"

namespace echo {

ComponentRegistry& ComponentRegistry::Global() {
    // Built on first use, so types registering during static start-up find it ready whatever the
    // initialisation order.
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::Add(const TypeInfo& type) {
    // Only the address is stored, so type must outlive the registry's use of it. emplace never
    // overwrites, so the first type keeps the name.
    auto [it, added] = types_.emplace(type.name, &type);
    if (!added && it->second != &type) {
        LogError("component type \"" + type.name + "\" is registered twice by different types");
        clashes_.push_back(type.name);
        return false;
    }
    return true;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    const TypeInfo* type = Find(name);
    if (!type || !type->create) return nullptr;
    return type->create();
}

std::vector<const TypeInfo*> ComponentRegistry::Types() const {
    std::vector<const TypeInfo*> out;
    out.reserve(types_.size());
    for (const auto& [name, type] : types_) out.push_back(type);
    // The hash map has no defined order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

const TypeInfo* FindComponentType(std::string_view name) {
    return ComponentRegistry::Global().Find(name);
}

std::unique_ptr<Component> CreateComponent(std::string_view name) {
    return ComponentRegistry::Global().Create(name);
}

}  // namespace echo
