#pragma once
// How much faster than its own running and jumping the pieces of a level can move the player:
// a platform carries a rider at its speed (and a jump off a rising one climbs faster), a piston or
// a sweeper knocks the player away, a bounce pad throws it up. The level tools write this beside
// each level's facts, so that the ghost service's check of a run allows what the level's pieces do.

namespace echo {
class Scene;
class WalkerController;
}  // namespace echo

namespace echo::game {

/// A level's pieces' share of the player's speed, in m/s.
struct PieceBoost {
    /// Horizontal speed the pieces can add to the walker's running speed.
    float run = 0.0f;
    /// Fastest upward speed the pieces can give (0 when they give none beyond a jump's).
    float rise = 0.0f;
};

/// The boost of the pieces in scene for a player with walker's settings, on steps of dt seconds.
PieceBoost PieceBoostOf(const Scene& scene, const WalkerController& walker, float dt);

}  // namespace echo::game
