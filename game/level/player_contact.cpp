#include "game/level/player_contact.h"

#include <glm/geometric.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"

namespace echo::game {

namespace {
constexpr std::uint64_t kLookEvery = 25;  // physics steps between two searches while none is found
// Metres between the feet and the ground the last check found beyond which the player has been
// moved away since (a step's own travel is far less).
constexpr float kStillUnderfoot = 1.0f;
}  // namespace

void PlayerContact::Find(const World& world) {
    if (mover_ && walker_) return;
    const std::uint64_t step = world.PhysicsStepCount();
    if (lastLook_ != ~std::uint64_t{0} && step < lastLook_ + kLookEvery) return;
    lastLook_ = step;
    Object* player = world.FindWithTag("Player");
    if (!player) return;
    mover_ = player->GetComponent<Mover>();
    walker_ = player->GetComponent<WalkerController>();
}

Mover* PlayerContact::PlayerMover(const World& world) {
    Find(world);
    return mover_.Get();
}

WalkerController* PlayerContact::PlayerWalker(const World& world) {
    Find(world);
    return walker_.Get();
}

bool PlayerContact::StandsOn(const World& world, const Object& piece) {
    const Mover* mover = PlayerMover(world);
    const WalkerController* walker = PlayerWalker(world);
    // The mover keeps its last ground through a jump; the walker knows whether it still stands.
    if (!mover || !walker || !walker->IsGrounded() || !mover->IsGrounded()) return false;
    // Moved since that check (a retry, a continue, a portal): what it found is no longer underfoot.
    const glm::vec3 feet = mover->GetTransform().WorldPosition();
    if (glm::length(feet - mover->GetGroundPoint()) > kStillUnderfoot) return false;
    for (const Object* at = mover->GetGroundObject(); at; at = at->Parent())
        if (at == &piece) return true;
    return false;
}

void PlayerContact::Push(const World& world, const glm::vec3& direction, float speed, float lift) {
    WalkerController* walker = PlayerWalker(world);
    const glm::vec3 flat(direction.x, 0.0f, direction.z);
    const float length = glm::length(flat);
    if (!walker || !(length > 1e-4f)) return;
    walker->Launch(flat / length * speed + glm::vec3(0.0f, lift, 0.0f));
}

bool PlayerContact::IsPlayer(const Object& other) {
    for (const Object* at = &other; at; at = at->Parent())
        if (at->Tag() == "Player") return true;
    return false;
}

}  // namespace echo::game
