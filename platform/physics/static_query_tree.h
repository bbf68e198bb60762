#pragma once
// Private to platform/physics: a compact bounding-volume tree over the static solid colliders, used
// by ray casts only. Bullet's broadphase keeps them too (for contacts), but walking it for the many
// short rays of a step misses the cache at every node and every candidate; this tree keeps boxes,
// placements and shape sizes in flat arrays, so a ray touches a few lines and reaches the collider
// record only for an actual hit.
//
// Colliders added after the last build are tested one by one until the next build; removed ones
// leave a hole; moved ones update their box and their ancestors' boxes in place.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>

#include "platform/physics/collider.h"

namespace echo::physics_detail {

struct ColliderRecord;

class StaticQueryTree {
public:
    /// An axis-aligned box.
    struct Box {
        glm::vec3 lo{0.0f};
        glm::vec3 hi{0.0f};
    };
    /// One static collider as a ray sees it.
    struct Shape {
        btTransform placed = btTransform::getIdentity();  // the shape's placement (offset included)
        glm::vec3 dims{0.0f};                              // as ColliderRecord::dims
        ColliderShape kind = ColliderShape::Box;
        ColliderRecord* record = nullptr;                  // null once removed
        // What a hit reports and filters on, without a visit to the record.
        Collider* collider = nullptr;
        Object* object = nullptr;
    };

    /// Forgets every collider.
    void Clear();
    /// Takes in r (a standalone solid collider placed in the simulation); tested one by one until
    /// the next Build.
    void Add(ColliderRecord& r);
    /// Drops r (its slot stays empty until the next Build).
    void Remove(ColliderRecord& r);
    /// Re-reads r's placement after it moved.
    void Update(ColliderRecord& r);
    /// True when enough colliders came or went since the last build that rays slow down.
    bool NeedsRebuild() const;
    /// Builds the tree afresh over the colliders held now.
    void Build();

    /// Calls test(shape, best) for every collider whose box the ray from origin along unit direction
    /// crosses within best; test may lower best (nearer boxes are visited first).
    template <class Test>
    void Raycast(const glm::vec3& origin, const glm::vec3& direction, float& best, Test&& test) const;

    /// The per-axis inverse of a ray direction for Crosses (finite for zero components).
    static glm::vec3 Inverse(const glm::vec3& direction);
    /// True when the ray crosses box within [0, best]; enter is where it comes in.
    static bool Crosses(const Box& box, const glm::vec3& origin, const glm::vec3& inverse, float best, float& enter);

private:
    struct Node {
        Box box;
        std::int32_t first = 0;  // inner: index of the first of two children; leaf: first shape
        std::int32_t count = 0;  // shapes in a leaf, 0 for an inner node
    };

    Box BoxOf(const ColliderRecord& r) const;
    void Refit(std::int32_t node);
    void BuildRange(std::int32_t self, std::int32_t begin, std::int32_t end, std::vector<std::int32_t>& order,
                    const std::vector<glm::vec3>& centres);

    std::vector<Box> boxes_;      // per shape
    std::vector<Shape> shapes_;   // built ones in leaf order, then the loose ones
    std::vector<std::int32_t> leafOf_;  // per built shape: its leaf node
    std::vector<Node> nodes_;
    std::vector<std::int32_t> parents_;  // per node, -1 for the root
    std::size_t built_ = 0;        // shapes in the tree; the rest are loose
    std::size_t removed_ = 0;      // empty slots
};

template <class Test>
void StaticQueryTree::Raycast(const glm::vec3& origin, const glm::vec3& direction, float& best, Test&& test) const {
    const glm::vec3 inverse = Inverse(direction);
    float enter = 0.0f;
    for (std::size_t i = built_; i < shapes_.size(); ++i) {
        if (shapes_[i].record && Crosses(boxes_[i], origin, inverse, best, enter)) test(shapes_[i], best);
    }
    if (nodes_.empty()) return;
    struct Pending {
        std::int32_t node;
        float enter;
    };
    constexpr int kStackSize = 64;
    Pending stack[kStackSize];
    int top = 0;
    if (Crosses(nodes_[0].box, origin, inverse, best, enter)) stack[top++] = {0, enter};
    while (top > 0) {
        const Pending pending = stack[--top];
        // A nearer hit found since it was pushed may put the box out of reach.
        if (pending.enter > best) continue;
        const Node& node = nodes_[static_cast<std::size_t>(pending.node)];
        if (node.count > 0) {
            for (std::int32_t i = node.first; i < node.first + node.count; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (shapes_[at].record && Crosses(boxes_[at], origin, inverse, best, enter)) test(shapes_[at], best);
            }
            continue;
        }
        float enterA = 0.0f, enterB = 0.0f;
        const bool a = Crosses(nodes_[static_cast<std::size_t>(node.first)].box, origin, inverse, best, enterA);
        const bool b = Crosses(nodes_[static_cast<std::size_t>(node.first + 1)].box, origin, inverse, best, enterB);
        // Median splits keep the depth near log2(shapes), far below the stack size.
        assert(top + 2 <= kStackSize);
        // The nearer child goes on top, so it is walked first.
        if (a && b) {
            if (enterA <= enterB) {
                stack[top++] = {node.first + 1, enterB};
                stack[top++] = {node.first, enterA};
            } else {
                stack[top++] = {node.first, enterA};
                stack[top++] = {node.first + 1, enterB};
            }
        } else if (a) {
            stack[top++] = {node.first, enterA};
        } else if (b) {
            stack[top++] = {node.first + 1, enterB};
        }
    }
}

inline bool StaticQueryTree::Crosses(const Box& box, const glm::vec3& origin, const glm::vec3& inverse, float best,
                                     float& enter) {
    float t0 = 0.0f;
    float t1 = best;
    for (int i = 0; i < 3; ++i) {
        const float a = (box.lo[i] - origin[i]) * inverse[i];
        const float b = (box.hi[i] - origin[i]) * inverse[i];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    enter = t0;
    return t0 <= t1;
}

}  // namespace echo::physics_detail
