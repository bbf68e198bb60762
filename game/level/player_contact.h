#pragma once
// The player's feet as the course's pieces see them: which object the player stands on, and the
// walker a bounce or a knock throws. Ghosts are replays and never set a piece off, so only the
// object tagged "Player" counts.

#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/core/ref.h"

namespace echo {
class Mover;
class Object;
class WalkerController;
class World;
}  // namespace echo

namespace echo::game {

/// Finds the player's Mover and WalkerController by the tag "Player" and keeps them; while there
/// is none it looks again every 25 physics steps (pieces stay cheap in a scene with no player).
class PlayerContact {
public:
    /// The player's Mover, or nullptr when there is no player (yet).
    Mover* PlayerMover(const World& world);
    /// The player's WalkerController, or nullptr.
    WalkerController* PlayerWalker(const World& world);
    /// True when the player's last ground check found piece (or one of its children) underfoot.
    bool StandsOn(const World& world, const Object& piece);
    /// True when other is the player's root object or one of its children.
    static bool IsPlayer(const Object& other);
    /// Knocks the player along the horizontal of direction at speed m/s and up at lift m/s (a
    /// launch of its walker); nothing without a player or a horizontal direction.
    void Push(const World& world, const glm::vec3& direction, float speed, float lift);

private:
    void Find(const World& world);
    Ref<Mover> mover_;
    Ref<WalkerController> walker_;
    std::uint64_t lastLook_ = ~std::uint64_t{0};
};

}  // namespace echo::game
