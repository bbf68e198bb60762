#pragma once
// A platform that gives way: a set time after the player first stands on it, it shakes no more
// and falls, and a set time after the drop it stands in its place again, ready to fall once more.
// Its look (a child) trembles while the drop is near, so the player sees it coming.

#include <cstdint>

#include "game/level/player_contact.h"
#include "game/level/timed_piece.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class DropPlatform : public TimedPiece {
    ECHO_COMPONENT(DropPlatform)

    /// Seconds from the player's first step onto it until it drops.
    float dropDelay = 0.6f;
    /// Seconds from the drop until it stands in its place again.
    float returnTime = 3.0f;
    /// Downward acceleration of the fall, m/s² (less than the walker's gravity: a rider sinks with
    /// it rather than floating off).
    float fallAcceleration = 18.0f;
    /// Metres it falls at most; it waits there, out of the way, until it returns.
    float fallDistance = 25.0f;
    /// The child that trembles before the drop (only its look moves; the collider keeps still).
    Ref<Object> look;
    /// Metres of that tremble at its strongest, just before the drop.
    float shake = 0.06f;

    /// Where the platform stands t seconds after the start, by its drop state.
    PiecePose PoseAt(double t) const override;
    /// 0: it moves only when stood on.
    double CycleSeconds() const override { return 0.0; }
    /// True while set off and not yet back (shaking, falling or away).
    bool Triggered() const { return triggeredStep_ >= 0; }
    /// True when the piece comes back: returnTime and dropDelay are finite, returnTime positive.
    bool HasReturn() const;
    /// Seconds from the player's first step until it stands again (dropDelay + returnTime).
    double RoundTripSeconds() const;

protected:
    void OnRestore() override;
    void BeforePlace(double t) override;

private:
    /// Seconds since it was set off at piece time t (negative when it is not).
    double SinceTriggered(double t) const;
    void ShakeLook(double since);

    std::int64_t triggeredStep_ = -1;
    glm::vec3 lookRest_{0.0f};
    bool lookRestKnown_ = false;
    PlayerContact player_;
};

}  // namespace echo::game
