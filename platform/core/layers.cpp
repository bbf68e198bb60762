/*
 * Keeps one process-wide table of slot names and answers every query by scanning or indexing it. A
 * rename shows in the next lookup, but a mask built earlier holds only bit numbers and doesn't
 * follow it.
 */
#include "platform/core/layers.h"

#include <array>
#include <cassert>

namespace echo {
namespace {

std::array<std::string, kLayerCount>& Names() {
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        n[kDefaultLayer] = "Default";
        n[kIgnoreRaycastLayer] = "IgnoreRaycast";
        return n;
    }();
    return names;
}

}  // namespace

int LayerIndex(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i) {
        if (names[i] == name) return i;
    }
    return -1;
}

std::string LayerName(int index) {
    if (index < 0 || index >= kLayerCount) return {};
    return Names()[index];
}

bool DefineLayer(int index, std::string_view name) {
    if (index <= kDefaultLayer || index >= kLayerCount || name.empty()) return false;
    // Names stay unique across slots, so LayerIndex can stop at its first match; giving a slot the
    // name it already has succeeds.
    const int existing = LayerIndex(name);
    if (existing >= 0 && existing != index) return false;
    Names()[index] = std::string(name);
    return true;
}

std::uint32_t LayerMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view name : names) {
        const int index = LayerIndex(name);
        // "Default" and "IgnoreRaycast" set bits 0 and 1, giving 3; the unsigned 1u keeps slot
        // 31's shift well defined.
        if (index >= 0) mask |= 1u << index;
    }
    return mask;
}

void ResetLayers() {
    auto& names = Names();
    for (auto& n : names) n.clear();
    names[kDefaultLayer] = "Default";
    names[kIgnoreRaycastLayer] = "IgnoreRaycast";
}

}  // namespace echo
