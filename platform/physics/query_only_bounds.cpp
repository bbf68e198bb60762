/*
 * Keeps the boxes in dense per-axis arrays whose length is a multiple of four, so the ray test can
 * load whole blocks. Slots stay gapless because removal moves the last body into the hole.
 */
#include "platform/physics/query_only_bounds.h"

#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Unused lanes: a point no ray reaches.
constexpr float kFar = 1e30f;

}  // namespace

void QueryOnlyBounds::Clear() {
    for (int i = 0; i < 3; ++i) {
        lo_[i].clear();
        hi_[i].clear();
    }
    bodies_.clear();
}

std::int32_t QueryOnlyBounds::Add(BodyRecord* body, const glm::vec3& lo, const glm::vec3& hi) {
    const auto slot = static_cast<std::int32_t>(bodies_.size());
    // A new block is needed only when the last is full: the fifth body grows the arrays from 4 to
    // 8, takes slot 4 and leaves lanes 5 to 7 far away.
    if (bodies_.size() % 4 == 0) {
        for (int i = 0; i < 3; ++i) {
            lo_[i].resize(bodies_.size() + 4, kFar);
            hi_[i].resize(bodies_.size() + 4, kFar);
        }
    }
    bodies_.push_back(body);
    Set(slot, lo, hi);
    return slot;
}

// The slot must be in use. The removed record's own querySlot is left as it was, for the caller to
// reset.
void QueryOnlyBounds::Remove(std::int32_t slot) {
    const auto at = static_cast<std::size_t>(slot);
    const std::size_t last = bodies_.size() - 1;
    if (at != last) {
        for (int i = 0; i < 3; ++i) {
            lo_[i][at] = lo_[i][last];
            hi_[i][at] = hi_[i][last];
        }
        bodies_[at] = bodies_[last];
        bodies_[at]->querySlot = slot;
    }
    for (int i = 0; i < 3; ++i) {
        lo_[i][last] = kFar;
        hi_[i][last] = kFar;
    }
    bodies_.pop_back();
    if (bodies_.size() % 4 == 0) {
        for (int i = 0; i < 3; ++i) {
            lo_[i].resize(bodies_.size());
            hi_[i].resize(bodies_.size());
        }
    }
}

void QueryOnlyBounds::Set(std::int32_t slot, const glm::vec3& lo, const glm::vec3& hi) {
    const auto at = static_cast<std::size_t>(slot);
    for (int i = 0; i < 3; ++i) {
        lo_[i][at] = lo[i];
        hi_[i][at] = hi[i];
    }
}

}  // namespace echo::physics_detail
