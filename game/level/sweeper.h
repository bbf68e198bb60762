#pragma once
// A sweeper: a bar through its root that turns about the world's up axis at a steady rate. The
// bar is solid, and a player it catches is knocked away along the bar's motion (the "Hit" trigger
// along the bar reports the contact). The bar's length is set here, so one template serves every
// size without stretching the post it turns on.

#include "game/level/player_contact.h"
#include "game/level/timed_piece.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class Sweeper : public TimedPiece {
    ECHO_COMPONENT(Sweeper)

    /// The bar (a child along the root's X axis; its children, the "Hit" trigger, stretch with it).
    Ref<Object> arm;
    /// Length of the bar from tip to tip, metres (the bar's X scale is set to it when first active).
    float armLength = 8.0f;
    /// Turning rate, degrees a second (negative: the other way round).
    float degreesPerSecond = 90.0f;
    /// Degrees the arm is turned from its placement when the level starts.
    float phase = 0.0f;
    /// Horizontal speed of the knock, m/s.
    float pushSpeed = 10.0f;
    /// Upward speed of the knock, m/s.
    float pushLift = 5.0f;

    /// The arm's turn t seconds after the start.
    PiecePose PoseAt(double t) const override;
    /// Seconds of one full turn; 0 when it does not turn.
    double CycleSeconds() const override;

    /// Sizes the bar, then starts as every piece does.
    void OnStart() override;
    /// Knocks the player it catches.
    void OnTriggerEnter(Object& other) override;

private:
    PlayerContact player_;
};

}  // namespace echo::game
