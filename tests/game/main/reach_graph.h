#pragma once
// Where the walker can get to on a loaded level: every solid piece it can stand on is a node, and
// a jump joins two pieces when the running jump's reach at the height gained or lost covers the
// gap between them. The reach comes from the walker's own movement settings. A closed gate cuts
// every jump across its line unless the way round the barrier's ends is longer than the reach.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/level/portal_cube.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace echo::game {

/// The walker's movement settings that bound a jump.
struct JumpLimits {
    float speed = 0;       // running speed, m/s
    float jumpSpeed = 0;   // upward speed at take-off, m/s
    float gravity = 0;     // downward acceleration in the air, m/s²
    float coyoteTime = 0;  // seconds off an edge during which a jump still starts
    float stepHeight = 0;  // how far above the feet ground is still caught, m
    float radius = 0;      // the capsule's radius: it stands on an edge with its centre beyond it

    /// The highest a jump lifts the feet above the take-off ground (the step caught on landing included).
    float Climb() const { return jumpSpeed * jumpSpeed / (2 * gravity) + stepHeight; }
    /// The farthest horizontal gap (m) between two pieces that a running jump crosses landing dy higher
    /// (negative: lower); negative when the height cannot be climbed at all.
    float Reach(float dy) const {
        if (dy > Climb()) return -1;
        // The feet may come down up to stepHeight below the top and still be lifted onto it.
        const float below = jumpSpeed * jumpSpeed - 2 * gravity * std::min(dy - stepHeight, Climb() - stepHeight);
        const float inAir = (jumpSpeed + std::sqrt(std::max(below, 0.0f))) / gravity;
        return speed * (inAir + coyoteTime) + 2 * radius;
    }
};

/// A rectangle on the ground plane (world x and z) at the height of its top.
struct Piece {
    std::string name;
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0, top = 0;
    float bounce = 0;    // a bounce pad's throw (m above it), 0 for ground one jumps from
    bool moves = false;  // a moving platform's: the rectangle is all of its path, not where it is
    bool Contains(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

/// World corners of a box collider.
inline std::vector<glm::vec3> BoxCorners(const BoxCollider& box) {
    const Transform& t = box.GetObject().GetTransform();
    const glm::vec3 scale = t.LossyScale();
    const glm::quat rotation = t.WorldRotation();
    std::vector<glm::vec3> corners;
    for (int c = 0; c < 8; ++c) {
        glm::vec3 local = box.center + 0.5f * box.size * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        corners.push_back(t.WorldPosition() + rotation * (local * scale));
    }
    return corners;
}

/// The box's footprint on the ground plane and its top.
inline Piece PieceOf(const BoxCollider& box) {
    Piece p{box.GetObject().Name(), 1e9f, -1e9f, 1e9f, -1e9f, -1e9f};
    for (const glm::vec3& c : BoxCorners(box)) {
        p.x0 = std::min(p.x0, c.x), p.x1 = std::max(p.x1, c.x);
        p.z0 = std::min(p.z0, c.z), p.z1 = std::max(p.z1, c.z);
        p.top = std::max(p.top, c.y);
    }
    return p;
}

/// A gate's barrier seen from its own axes: along (its forward, the way through it) and across.
struct Barrier {
    std::string name;
    glm::vec2 origin{0}, forward{0, 1}, across{1, 0};  // on the ground plane (x, z)
    float a0 = 0, a1 = 0;                              // across-extent of door, posts and walls together
    float f0 = 0, f1 = 0;                              // along-extent (its thickness)
    float low = 0;                                     // the lowest top among its parts
    float base = 0;                                    // the gate's ground
    bool gapless = true;                               // the parts leave no opening across the span
};

/// The interval a piece covers along axis (measured from origin).
inline std::pair<float, float> Along(const Piece& p, glm::vec2 origin, glm::vec2 axis) {
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (float x : {p.x0, p.x1})
        for (float z : {p.z0, p.z1}) {
            float d = glm::dot(glm::vec2(x, z) - origin, axis);
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
    return {lo, hi};
}

/// Distance on the ground plane from a piece to a point.
inline float DistanceTo(const Piece& p, glm::vec2 point) {
    float dx = std::max({p.x0 - point.x, 0.0f, point.x - p.x1});
    float dz = std::max({p.z0 - point.y, 0.0f, point.y - p.z1});
    return std::hypot(dx, dz);
}

/// Gap on the ground plane between two pieces (0 when they touch or overlap).
inline float Gap(const Piece& a, const Piece& b) {
    float dx = std::max({a.x0 - b.x1, 0.0f, b.x0 - a.x1});
    float dz = std::max({a.z0 - b.z1, 0.0f, b.z0 - a.z1});
    return std::hypot(dx, dz);
}

/// The barrier of a gate object from the solid boxes of the gate and its children.
inline Barrier BarrierOf(Object& gate) {
    Barrier b;
    b.name = gate.Name();
    const Transform& t = gate.GetTransform();
    glm::vec3 f = t.WorldRotation() * glm::vec3(0, 0, 1), a = t.WorldRotation() * glm::vec3(1, 0, 0);
    b.origin = {t.WorldPosition().x, t.WorldPosition().z};
    b.forward = glm::normalize(glm::vec2(f.x, f.z));
    b.across = glm::normalize(glm::vec2(a.x, a.z));
    b.base = t.WorldPosition().y;
    std::vector<std::pair<float, float>> spans;
    b.low = std::numeric_limits<float>::infinity();
    b.f0 = b.low, b.f1 = -b.low;
    std::vector<Object*> parts{&gate};
    for (size_t k = 0; k < parts.size(); ++k)
        for (Object* child : parts[k]->Children()) parts.push_back(child);
    for (Object* part : parts) {
        auto* box = part->GetComponent<BoxCollider>();
        if (!box || box->isTrigger) continue;
        Piece p = PieceOf(*box);
        spans.push_back(Along(p, b.origin, b.across));
        auto [lo, hi] = Along(p, b.origin, b.forward);
        b.f0 = std::min(b.f0, lo), b.f1 = std::max(b.f1, hi);
        b.low = std::min(b.low, p.top);
    }
    std::sort(spans.begin(), spans.end());
    if (spans.empty()) return b.gapless = false, b;
    b.a0 = spans.front().first, b.a1 = spans.front().second;
    for (const auto& [lo, hi] : spans) {
        if (lo > b.a1 + 0.05f) b.gapless = false;  // an opening the walker could slip through
        b.a1 = std::max(b.a1, hi);
    }
    return b;
}

/// The walkable pieces of a level and the jumps between them.
class ReachGraph {
public:
    /// pieces: what can be stood on; portals: (pad piece, exit piece) pairs.
    ReachGraph(std::vector<Piece> pieces, std::vector<std::pair<int, int>> portals, JumpLimits limits)
        : pieces_(std::move(pieces)), portals_(std::move(portals)), limits_(limits) {}

    const std::vector<Piece>& Pieces() const { return pieces_; }
    /// The portals as (pad piece, exit piece) pairs.
    const std::vector<std::pair<int, int>>& Portals() const { return portals_; }

    /// The highest piece under (x, z) whose top is no higher than y (-1 for none).
    int PieceUnder(float x, float z, float y) const {
        int best = -1;
        for (size_t k = 0; k < pieces_.size(); ++k)
            if (pieces_[k].Contains(x, z) && pieces_[k].top <= y + 0.01f &&
                (best < 0 || pieces_[k].top > pieces_[best].top))
                best = static_cast<int>(k);
        return best;
    }

    /// True when the barrier stops every jump from a to b that crosses its line.
    bool Stops(const Barrier& g, const Piece& a, const Piece& b) const {
        const float mid = (g.f0 + g.f1) / 2;
        auto [aLo, aHi] = Along(a, g.origin, g.forward);
        auto [bLo, bHi] = Along(b, g.origin, g.forward);
        const bool crosses = (aHi <= mid && bLo >= mid) || (aLo >= mid && bHi <= mid);
        if (!crosses) return false;
        if (g.low - a.top <= limits_.Climb()) return false;  // jumped over, or stood on
        const float reach = limits_.Reach(b.top - a.top);
        // Round either end of the barrier: to the corner beyond it and on from there.
        for (float end : {g.a0, g.a1})
            for (float side : {g.f0, g.f1}) {
                glm::vec2 corner = g.origin + g.across * end + g.forward * side;
                if (DistanceTo(a, corner) + DistanceTo(b, corner) <= reach) return false;
            }
        return true;
    }

    /// Pieces reachable from start with the given barriers closed.
    std::vector<bool> Reachable(int start, const std::vector<Barrier>& closed) const {
        std::vector<bool> seen(pieces_.size(), false);
        std::vector<int> todo{start};
        seen[start] = true;
        while (!todo.empty()) {
            int at = todo.back();
            todo.pop_back();
            auto visit = [&](int next) {
                if (!seen[next]) seen[next] = true, todo.push_back(next);
            };
            for (const auto& [pad, exit] : portals_)
                if (pad == at) visit(exit);
            for (size_t k = 0; k < pieces_.size(); ++k) {
                if (seen[k] || !Jumps(pieces_[at], pieces_[k])) continue;
                bool stopped = false;
                for (const Barrier& g : closed) stopped = stopped || Stops(g, pieces_[at], pieces_[k]);
                if (!stopped) visit(static_cast<int>(k));
            }
        }
        return seen;
    }

    /// The jumps across barrier's line that it does not stop, between pieces reached with it closed
    /// ("from -> to"), to say how a gate leaks.
    std::vector<std::string> Leaks(int start, const Barrier& barrier) const {
        std::vector<bool> seen = Reachable(start, {barrier});
        std::vector<std::string> leaks;
        const float mid = (barrier.f0 + barrier.f1) / 2;
        for (size_t a = 0; a < pieces_.size(); ++a)
            for (size_t b = 0; b < pieces_.size(); ++b) {
                if (!seen[a] || !seen[b] || !Jumps(pieces_[a], pieces_[b])) continue;
                auto [aLo, aHi] = Along(pieces_[a], barrier.origin, barrier.forward);
                auto [bLo, bHi] = Along(pieces_[b], barrier.origin, barrier.forward);
                if (aHi <= mid && bLo >= mid && !Stops(barrier, pieces_[a], pieces_[b]))
                    leaks.push_back(pieces_[a].name + " -> " + pieces_[b].name);
            }
        for (const auto& [pad, exit] : portals_)
            if (seen[pad] && seen[exit]) leaks.push_back(pieces_[pad].name + " => " + pieces_[exit].name);
        return leaks;
    }

    /// True when a running jump (or a walk) from a lands on b.
    bool Jumps(const Piece& a, const Piece& b) const {
        JumpLimits from = limits_;
        // A bounce pad throws the feet bounce metres up: as a jump that starts that much faster.
        if (a.bounce > 0) from.jumpSpeed = std::max(from.jumpSpeed, std::sqrt(2 * from.gravity * a.bounce));
        float reach = from.Reach(b.top - a.top);
        return reach >= 0 && Gap(a, b) <= reach;
    }

private:
    std::vector<Piece> pieces_;
    std::vector<std::pair<int, int>> portals_;
    JumpLimits limits_;
};

}  // namespace echo::game
