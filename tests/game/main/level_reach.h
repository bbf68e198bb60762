#pragma once
// The reach graph of a loaded level: every solid box the walker can stand on (none that kills,
// no part of a gate) with the loaded player's jump limits, the piece under the start and the
// piece under the finish.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/level/bounce_pad.h"
#include "game/level/level_sonu.h"
#include "game/level/moving_platform.h"
#include "game/level/portal_cube.h"
#include "platform/core/layers.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/collider.h"
#include "tests/game/main/reach_graph.h"

namespace echo::game {

/// Every component of type T on the scene's objects.
template <typename T>
std::vector<T*> ComponentsIn(const Scene& scene) {
    std::vector<T*> found;
    for (const auto& object : scene.Objects())
        for (const auto& component : object->Components())
            if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    return found;
}

/// True when the object or one of its parents is a gate.
inline bool InGate(const Object& object) {
    for (const Object* at = &object; at; at = at->Parent())
        if (at->Tag() == "kapi") return true;
    return false;
}

/// The jump limits of the player the "Game" scene holds.
inline std::optional<JumpLimits> PlayerJumpLimits(const World& world) {
    Object* player = world.FindWithTag("Player");
    if (!player) return std::nullopt;
    auto* walker = player->GetComponent<WalkerController>();
    auto* mover = player->GetComponent<Mover>();
    auto* capsule = player->GetComponent<CapsuleCollider>();
    if (!walker || !mover || !capsule) return std::nullopt;
    const float scale = player->GetTransform().LossyScale().x;
    return JumpLimits{walker->movementSpeed, walker->jumpSpeed, walker->gravity,
                      walker->coyoteTime,    mover->stepHeight, capsule->radius * scale};
}

/// A level's pieces, their objects and the jumps between them.
struct LevelReach {
    std::string fault;  // what kept the graph from being built ("" when it was)
    JumpLimits limits;
    std::vector<Piece> pieces;
    std::vector<const Object*> objects;  // the object of each piece's box, while the world lives
    std::optional<ReachGraph> graph;
    int start = -1, finish = -1;  // the pieces under PlayerStart and under the finish

    /// The piece whose box sits on object or on one of its parents (-1 for none).
    int PieceOf(const Object* object) const {
        for (; object; object = object->Parent())
            for (size_t k = 0; k < objects.size(); ++k)
                if (objects[k] == object) return static_cast<int>(k);
        return -1;
    }
};

/// A moving platform's piece: its box as it stands now, moved back to the start of the path and
/// swept along the whole of it.
inline Piece SweptAlongPath(const Piece& here, const MovingPlatform& moving, glm::vec3 standsAt) {
    Piece p = here;
    const glm::vec3 back = moving.StartPose().position - standsAt;
    p.moves = true;
    p.x0 = here.x0 + back.x, p.x1 = here.x1 + back.x, p.z0 = here.z0 + back.z, p.z1 = here.z1 + back.z;
    for (const glm::vec3& step : moving.path) {
        p.x0 = std::min(p.x0, here.x0 + back.x + step.x), p.x1 = std::max(p.x1, here.x1 + back.x + step.x);
        p.z0 = std::min(p.z0, here.z0 + back.z + step.z), p.z1 = std::max(p.z1, here.z1 + back.z + step.z);
    }
    return p;
}

/// The reach graph of level once the "Game" scene has added the player.
inline LevelReach BuildLevelReach(const World& world, const Scene& level) {
    LevelReach reach;
    std::optional<JumpLimits> limits = PlayerJumpLimits(world);
    if (!limits) return reach.fault = "no player with a walker, mover and capsule", reach;
    reach.limits = *limits;
    for (BoxCollider* box : ComponentsIn<BoxCollider>(level)) {
        const Object& object = box->GetObject();
        if (box->isTrigger || object.Tag() == "zemin" || LayerName(object.Layer()) == "zemin" || InGate(object))
            continue;
        Piece piece = PieceOf(*box);
        // A moving platform stands anywhere along its path; a bounce pad throws higher than a jump.
        for (const Object* at = &object; at; at = at->Parent()) {
            if (auto* moving = at->GetComponent<MovingPlatform>())
                piece = SweptAlongPath(piece, *moving, at->GetTransform().WorldPosition());
            if (auto* pad = at->GetComponent<BouncePad>()) piece.bounce = pad->bounceHeight;
        }
        reach.pieces.push_back(piece);
        reach.objects.push_back(&object);
    }
    ReachGraph draft(reach.pieces, {}, reach.limits);
    std::vector<std::pair<int, int>> portals;
    for (PortalCube* portal : ComponentsIn<PortalCube>(level)) {
        Object* exit = portal->portalExit.Get();
        if (!exit) return reach.fault = portal->GetObject().Name() + " has no exit", reach;
        glm::vec3 at = exit->GetTransform().WorldPosition();
        int pad = reach.PieceOf(&portal->GetObject()), landing = draft.PieceUnder(at.x, at.z, at.y + 1.5f);
        if (pad < 0) return reach.fault = portal->GetObject().Name() + " is no piece", reach;
        if (landing < 0) return reach.fault = portal->GetObject().Name() + "'s exit is over nothing", reach;
        portals.emplace_back(pad, landing);
    }
    reach.graph.emplace(reach.pieces, portals, reach.limits);

    const Object* start = level.FindByPath("PlayerStart");
    if (!start) return reach.fault = "no PlayerStart", reach;
    glm::vec3 from = start->GetTransform().WorldPosition();
    reach.start = reach.graph->PieceUnder(from.x, from.z, from.y + 0.5f);
    if (reach.start < 0) return reach.fault = "PlayerStart stands on nothing", reach;
    std::vector<LevelSonu*> finishes = ComponentsIn<LevelSonu>(level);
    if (finishes.size() != 1) return reach.fault = "not one finish", reach;
    glm::vec3 end = finishes[0]->GetObject().GetTransform().WorldPosition();
    reach.finish = reach.graph->PieceUnder(end.x, end.z, end.y);
    if (reach.finish < 0) return reach.fault = "the finish stands on nothing", reach;
    return reach;
}

}  // namespace echo::game
