/*
 * Reduces a level's standing course to 16 hex digits that serve as its version. LevelVersion walks
 * the scene's objects in order and feeds one running hash with the start position, the colliders
 * of whatever stands still and the portal exits. Each value is mixed into the state left by the
 * one before, so reordering the objects or the Add calls, or changing how numbers are written,
 * gives an unchanged course a new version.
 */
#include "game/level/level_version.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/level/bob_this.h"
#include "game/level/collect_item.h"
#include "game/level/gate_door.h"
#include "game/level/portal_cube.h"
#include "game/level/rotate_this.h"
#include "game/level/timed_piece.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"

namespace echo::game {
namespace {

// FNV-1a, 64 bits: a geometry fingerprint, not a secret.
class Fingerprint {
public:
    void Add(std::string_view text) {
        for (unsigned char c : text) {
            hash_ ^= c;
            hash_ *= 0x100000001b3ull;
        }
        // The line end separates texts: without it "ab" then "c" would hash the same as "a" then
        // "bc".
        Add('\n');
    }
    void Add(char c) {
        hash_ ^= static_cast<unsigned char>(c);
        hash_ *= 0x100000001b3ull;
    }
    // Millimetres, rounded, so float noise below them does not change the version.
    void Add(float v) {
        // 1.2344 is hashed as "1234,". The longest 64-bit number takes 20 characters, so with
        // comma and terminator it fits.
        char text[24];
        const long long mm = std::llround(static_cast<double>(v) * 1000.0);
        std::snprintf(text, sizeof text, "%lld,", mm == 0 ? 0LL : mm);
        Add(std::string_view(text));
    }
    void Add(const glm::vec3& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const glm::quat& q) {
        // q and -q are the same turn: take the one with a non-negative w.
        const float sign = q.w < 0 ? -1.0f : 1.0f;
        // Parts of a turn are kept to three decimals by the same rounding: 0.7071 becomes 707.
        Add(q.x * sign);
        Add(q.y * sign);
        Add(q.z * sign);
        Add(q.w * sign);
    }
    std::string Hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Hashes what the player can touch: the world placement and the shape, but not the object's name,
// so renaming a wall keeps the version.
void AddCollider(Fingerprint& f, const Object& object, const Collider& collider) {
    const Transform& t = object.GetTransform();
    f.Add(object.Tag());
    f.Add(std::string_view(LayerName(object.Layer())));
    // The sum is an int, which would fit the char and float overloads equally well; the cast picks
    // char.
    f.Add(static_cast<char>('0' + static_cast<int>(collider.Shape())));
    f.Add(collider.isTrigger ? 'T' : 'S');
    f.Add(collider.center);
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) f.Add(box->size);
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) f.Add(sphere->radius);
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        f.Add(capsule->radius);
        f.Add(capsule->height);
    }
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
        for (const glm::vec3& v : mesh->vertices) f.Add(v);
        // Add(float) multiplies by 1000, so the division cancels it and index 1234 is hashed as
        // "1234,".
        for (int i : mesh->triangles) f.Add(static_cast<float>(i) / 1000.0f);
    }
    f.Add(t.WorldPosition());
    f.Add(t.WorldRotation());
    f.Add(t.LossyScale());
}

// Pieces that move or go while the level runs (spinning and bobbing items, collectibles, opening
// gates, moving platforms, pistons, sweepers, dropping platforms) would hash differently by the
// time the game asks; the course itself stands still.
bool MovesAtRunTime(const Object& object) {
    // Parents are searched too, because a plain collider hung under a moving piece travels with
    // it.
    for (const Object* o = &object; o; o = o->Parent()) {
        if (o->GetComponent<RotateThis>() || o->GetComponent<BobThis>() || o->GetComponent<CollectItem>() ||
            o->GetComponent<GateDoor>() || o->GetComponent<TimedPiece>())
            return true;
    }
    return false;
}

}  // namespace

std::string LevelVersion(const Scene& level) {
    Fingerprint f;
    for (const auto& object : level.Objects()) {
        if (object->Name() == "PlayerStart") {
            f.Add(std::string_view("start"));
            f.Add(object->GetTransform().WorldPosition());
        }
        if (!MovesAtRunTime(*object)) {
            for (const Collider* collider : object->GetComponents<Collider>()) AddCollider(f, *object, *collider);
        }
        // Outside the test above, so the exit counts even when the portal's own colliders are left
        // out.
        if (const PortalCube* portal = object->GetComponent<PortalCube>()) {
            if (const Object* exit = portal->portalExit.Get()) {
                f.Add(std::string_view("exit"));
                f.Add(exit->GetTransform().WorldPosition());
            }
        }
    }
    return f.Hex();
}

}  // namespace echo::game
