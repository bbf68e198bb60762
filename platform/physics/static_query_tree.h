#pragma once
// Private to platform/physics: a compact bounding-volume tree over the static solid colliders, used
// by ray casts only. Bullet's broadphase keeps them too (for contacts), but walking it for the many
// short rays of a step misses the cache at every node and every candidate; this tree keeps boxes,
// placements and shape sizes in flat arrays, so a ray touches a few lines and reaches the collider
// record only for an actual hit. Each node holds the boxes of its four children side by side (one
// ray tests all four at once), so a course of a few thousand colliders is five or six levels deep.
//
// Colliders added after the last build are tested one by one until the next build; removed ones
// leave a hole; moved ones update their box and their ancestors' boxes in place.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        glm::vec3 dims{0.0f};                             // as ColliderRecord::dims
        ColliderShape kind = ColliderShape::Box;
        ColliderRecord* record = nullptr;  // null once removed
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
    static constexpr int kWidth = 4;
    /// Up to four children (inner nodes or single shapes) with their boxes, axis by axis.
    struct alignas(64) Node {
        float lo[3][kWidth];
        float hi[3][kWidth];
        std::int32_t child[kWidth];  // >= 0: an inner node; < 0: the shape ~child
        std::int32_t count = 0;      // children in use, the first count slots
        std::int32_t parent = -1;    // -1 for the root
        std::int32_t slot = -1;      // this node's slot in its parent
    };
    /// Where a built shape sits: its node and slot.
    struct Leaf {
        std::int32_t node = -1;
        std::int32_t slot = -1;
    };

    Box BoxOf(const ColliderRecord& r) const;
    Box NodeBox(const Node& node) const;
    static void SetSlot(Node& node, int slot, const Box& box);
    /// Bits of the children whose boxes the ray crosses within best; enters gets where it comes in.
    static unsigned CrossesChildren(const Node& node, const glm::vec3& origin, const glm::vec3& inverse, float best,
                                    float* enters);
    void Refit(std::size_t shape);
    std::int32_t BuildNode(std::int32_t begin, std::int32_t end, std::int32_t parent, std::int32_t slot,
                           std::vector<std::int32_t>& order, const std::vector<Box>& boxes,
                           const std::vector<glm::vec3>& centres);

    std::vector<Box> boxes_;     // per shape
    std::vector<Shape> shapes_;  // built ones in tree order, then the loose ones
    std::vector<Leaf> leafOf_;   // per built shape
    std::vector<Node> nodes_;    // the root first
    std::size_t built_ = 0;      // shapes in the tree; the rest are loose
    std::size_t removed_ = 0;    // empty slots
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
        std::int32_t ref;  // a node, or ~shape
        float enter;
    };
    // Each level pushes at most four entries and the splits halve, so the depth stays far below this.
    constexpr int kStackSize = 128;
    Pending stack[kStackSize];
    int top = 0;
    stack[top++] = {0, 0.0f};
    while (top > 0) {
        const Pending pending = stack[--top];
        // A nearer hit found since it was pushed may put the box out of reach.
        if (pending.enter > best) continue;
        if (pending.ref < 0) {
            const Shape& shape = shapes_[static_cast<std::size_t>(~pending.ref)];
            if (shape.record) test(shape, best);
            continue;
        }
        const Node& node = nodes_[static_cast<std::size_t>(pending.ref)];
        float enters[kWidth];
        unsigned hits = CrossesChildren(node, origin, inverse, best, enters);
        // Farthest first onto the stack, so that the nearest child is walked first.
        int order[kWidth];
        int n = 0;
        for (; hits != 0; hits &= hits - 1) {
            const int k = __builtin_ctz(hits);
            int at = n++;
            while (at > 0 && enters[order[at - 1]] < enters[k]) {
                order[at] = order[at - 1];
                --at;
            }
            order[at] = k;
        }
        assert(top + n <= kStackSize);
        for (int i = 0; i < n; ++i) stack[top++] = {node.child[order[i]], enters[order[i]]};
    }
}

inline unsigned StaticQueryTree::CrossesChildren(const Node& node, const glm::vec3& origin, const glm::vec3& inverse,
                                                 float best, float* enters) {
    unsigned hits = 0;
#if defined(__SSE2__)
    __m128 t0 = _mm_setzero_ps();
    __m128 t1 = _mm_set1_ps(best);
    for (int i = 0; i < 3; ++i) {
        const __m128 o = _mm_set1_ps(origin[i]);
        const __m128 inv = _mm_set1_ps(inverse[i]);
        const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.lo[i]), o), inv);
        const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(node.hi[i]), o), inv);
        t0 = _mm_max_ps(t0, _mm_min_ps(a, b));
        t1 = _mm_min_ps(t1, _mm_max_ps(a, b));
    }
    _mm_storeu_ps(enters, t0);
    hits = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(t0, t1)));
#else
    for (int k = 0; k < kWidth; ++k) {
        float t0 = 0.0f;
        float t1 = best;
        for (int i = 0; i < 3; ++i) {
            const float a = (node.lo[i][k] - origin[i]) * inverse[i];
            const float b = (node.hi[i][k] - origin[i]) * inverse[i];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        enters[k] = t0;
        if (t0 <= t1) hits |= 1u << k;
    }
#endif
    return hits & ((1u << node.count) - 1u);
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
