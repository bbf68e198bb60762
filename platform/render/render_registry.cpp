/*
 * Maps each world's address to its own heap-held registry, which Of makes on first use, Find looks
 * up without creating, and Forget drops.
 */
#include "platform/render/render_registry.h"

#include <map>
#include <memory>

namespace echo {

namespace {

std::map<const World*, std::unique_ptr<RenderRegistry>>& Registries() {
    static std::map<const World*, std::unique_ptr<RenderRegistry>> registries;
    return registries;
}

}  // namespace

RenderRegistry& RenderRegistry::Of(const World& world) {
    auto& slot = Registries()[&world];
    if (!slot) slot = std::make_unique<RenderRegistry>();
    return *slot;
}

RenderRegistry* RenderRegistry::Find(const World& world) {
    auto it = Registries().find(&world);
    return it == Registries().end() ? nullptr : it->second.get();
}

// Without this, a later world at the same address would find the old lists.
void RenderRegistry::Forget(const World& world) {
    Registries().erase(&world);
}

}  // namespace echo
