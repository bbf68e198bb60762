#pragma once
// The level checker's rules for the moving and timed pieces of a loaded level scene: every piece
// that moves on a cycle really moves, keeps to the level's bounds over its whole cycle and has the
// kinematic body that carries a rider; every drop platform has its return; every bounce pad
// bounces. The level's bounds are the box round its still solid ground (no piece, no trigger), and
// nothing may sweep below the death height.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/level/bounce_pad.h"
#include "game/level/drop_platform.h"
#include "game/level/timed_piece.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace echo::game {

/// Every object of scene, parents before children.
inline std::vector<Object*> SceneObjects(const Scene& scene) {
    std::vector<Object*> all;
    std::function<void(Object*)> walk = [&](Object* o) {
        all.push_back(o);
        for (Object* child : o->Children()) walk(child);
    };
    for (const auto& root : scene.Objects())
        if (!root->Parent()) walk(root.get());
    return all;
}

/// True when object or a parent carries a moving piece.
inline bool PartOfPiece(const Object* object) {
    for (const Object* at = object; at; at = at->Parent())
        if (at->GetComponent<TimedPiece>()) return true;
    return false;
}

/// The box round the level's still solid boxes (their world corners).
inline PieceBounds StillGroundBounds(const Scene& scene) {
    PieceBounds bounds;
    for (Object* object : SceneObjects(scene)) {
        if (PartOfPiece(object)) continue;
        for (const BoxCollider* box : object->GetComponents<BoxCollider>()) {
            if (box->isTrigger) continue;
            const glm::mat4 m = object->GetTransform().LocalToWorld();
            for (int c = 0; c < 8; ++c) {
                const glm::vec3 local =
                    box->center + 0.5f * box->size * glm::vec3(c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
                bounds.Add(glm::vec3(m * glm::vec4(local, 1.0f)));
            }
        }
    }
    return bounds;
}

/// What is wrong with the pieces of scene (one line each, naming the piece); empty when nothing.
inline std::vector<std::string> PieceFaults(const Scene& scene, float yposDie) {
    std::vector<std::string> faults;
    const PieceBounds level = StillGroundBounds(scene);
    constexpr float kSlack = 0.01f;
    for (Object* object : SceneObjects(scene)) {
        const std::string name = object->Name();
        if (const auto* pad = object->GetComponent<BouncePad>()) {
            if (!(pad->bounceHeight > 0.0f)) faults.push_back(name + ": a bounce pad with no bounce height");
            if (!object->GetComponent<BoxCollider>()) faults.push_back(name + ": a bounce pad with no collider");
        }
        const auto* piece = object->GetComponent<TimedPiece>();
        if (!piece) continue;
        const auto* body = object->GetComponent<Rigidbody>();
        if (!body || !body->isKinematic) faults.push_back(name + ": a moving piece needs a kinematic Rigidbody");
        if (const auto* drop = dynamic_cast<const DropPlatform*>(piece)) {
            if (!drop->HasReturn()) faults.push_back(name + ": a drop platform with no return");
            continue;  // its fall leaves the level by design; where it stands is still ground's check
        }
        if (!(piece->CycleSeconds() > 0.0)) {
            faults.push_back(name + ": a moving piece that never moves");
            continue;
        }
        const PieceBounds swept = piece->SweptBounds();
        if (swept.Empty()) continue;
        const bool inside = swept.lo.x >= level.lo.x - kSlack && swept.hi.x <= level.hi.x + kSlack &&
                            swept.lo.z >= level.lo.z - kSlack && swept.hi.z <= level.hi.z + kSlack;
        if (level.Empty() || !inside) faults.push_back(name + ": its path leaves the level's bounds");
        if (swept.lo.y <= yposDie) faults.push_back(name + ": its path goes below the death height");
    }
    return faults;
}

}  // namespace echo::game
