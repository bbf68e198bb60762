#include "game/level/piece_boost.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "game/level/bounce_pad.h"
#include "game/level/moving_platform.h"
#include "game/level/piston.h"
#include "game/level/sweeper.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/movement/walker_controller.h"

namespace echo::game {

namespace {

// Samples of a cycle for the fastest step of a piece (as its bounds are sampled).
constexpr int kSamples = 400;

float Finite(float v) {
    return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}

/// The fastest a piece's root moves over one cycle, horizontally and upward (m/s).
void FastestRoot(const TimedPiece& piece, float& horizontal, float& upward) {
    const double cycle = piece.CycleSeconds();
    if (!(cycle > 0.0)) return;
    const double dt = cycle / kSamples;
    glm::vec3 before = piece.PoseAt(0.0).position;
    for (int k = 1; k <= kSamples; ++k) {
        const glm::vec3 at = piece.PoseAt(dt * k).position;
        const glm::vec3 v = (at - before) / static_cast<float>(dt);
        horizontal = std::max(horizontal, std::hypot(v.x, v.z));
        upward = std::max(upward, v.y);
        before = at;
    }
}

void Visit(const Object& object, const std::function<void(const Object&)>& each) {
    each(object);
    for (const Object* child : object.Children()) Visit(*child, each);
}

}  // namespace

PieceBoost PieceBoostOf(const Scene& scene, const WalkerController& walker, float dt) {
    float carry = 0.0f, lift = 0.0f, knock = 0.0f, thrown = 0.0f;
    auto look = [&](const Object& object) {
        if (const auto* platform = object.GetComponent<MovingPlatform>()) FastestRoot(*platform, carry, lift);
        if (const auto* piston = object.GetComponent<Piston>()) {
            float head = 0.0f, up = 0.0f;
            FastestRoot(*piston, head, up);
            // As Piston::OnTriggerEnter: a head faster than the knock throws at its own speed.
            knock = std::max({knock, Finite(piston->pushSpeed), 1.1f * head});
            thrown = std::max(thrown, Finite(piston->pushLift));
        }
        if (const auto* sweeper = object.GetComponent<Sweeper>()) {
            knock = std::max(knock, Finite(sweeper->pushSpeed));
            thrown = std::max(thrown, Finite(sweeper->pushLift));
            // A rider on the bar's tip goes round at the tip's speed.
            const double turn = sweeper->CycleSeconds() > 0.0 ? 2.0 * 3.141592653589793 / sweeper->CycleSeconds() : 0.0;
            carry = std::max(carry, static_cast<float>(turn * Finite(sweeper->armLength) / 2.0));
        }
        if (const auto* pad = object.GetComponent<BouncePad>())
            thrown = std::max(thrown, BouncePad::LaunchSpeed(pad->bounceHeight, walker.gravity, dt));
    };
    for (const auto& root : scene.Objects())
        if (!root->Parent()) Visit(*root, look);
    PieceBoost boost;
    // Thrown, the player flies at the knock; carried, it runs on the platform and jumps off with it.
    boost.run = std::max(carry, knock - walker.movementSpeed);
    if (boost.run < 0.0f) boost.run = 0.0f;
    const float jumpOff = lift > 0.0f ? walker.jumpSpeed + lift : 0.0f;
    boost.rise = std::max(jumpOff, thrown);
    return boost;
}

}  // namespace echo::game
