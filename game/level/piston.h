#pragma once
// A piston on a cycle: it shoots out along its travel, holds, draws back and rests, over and over.
// Its head is solid, and a player it runs into is knocked away in the direction it moves (the
// "Hit" trigger on the head, a little larger than the head, reports the contact).

#include <glm/vec3.hpp>

#include "game/level/player_contact.h"
#include "game/level/timed_piece.h"
#include "platform/core/reflect.h"

namespace echo::game {

class Piston : public TimedPiece {
    ECHO_COMPONENT(Piston)

    /// Offset in world units from the rest place to the fully extended one.
    glm::vec3 travel{0.0f, 0.0f, 3.0f};
    /// Seconds to shoot out.
    float extendTime = 0.35f;
    /// Seconds it stays out.
    float holdTime = 0.8f;
    /// Seconds to draw back.
    float retractTime = 1.0f;
    /// Seconds it rests drawn back before the next stroke.
    float restTime = 1.2f;
    /// Seconds into its cycle it is when the level starts.
    float phase = 0.0f;
    /// Horizontal speed of the knock, m/s.
    float pushSpeed = 9.0f;
    /// Upward speed of the knock, m/s.
    float pushLift = 4.0f;

    /// Where the piston stands t seconds after the start (eased in and out of each stroke).
    PiecePose PoseAt(double t) const override;
    /// Seconds of one stroke and rest (extend + hold + retract + rest).
    double CycleSeconds() const override;
    /// Share of the travel out at t seconds (0 drawn back, 1 out).
    double ExtensionAt(double t) const;

    /// Knocks the player it runs into.
    void OnTriggerEnter(Object& other) override;

private:
    PlayerContact player_;
};

}  // namespace echo::game
