#pragma once
// A platform that travels a path of points at a steady speed, waiting at each point, and carries
// whoever stands on it: its kinematic body tells the player's feet how it moves through each step,
// so a rider keeps its place on it without sliding. Back and forth along the path, or round it.

#include <vector>

#include <glm/vec3.hpp>

#include "game/level/timed_piece.h"
#include "platform/core/reflect.h"

namespace echo::game {

class MovingPlatform : public TimedPiece {
    ECHO_COMPONENT(MovingPlatform)

    /// The points after the start, as offsets in world units from where the platform is placed
    /// (the start itself is the path's first point).
    std::vector<glm::vec3> path;
    /// Travel speed between two points, m/s.
    float speed = 2.5f;
    /// Seconds the platform stands still at each point (the start included).
    float waitTime = 0.8f;
    /// True: after the last point it goes straight back to the start and round again; false: it
    /// comes back along the path the way it went.
    bool loop = false;
    /// Seconds into its cycle the platform is when the level starts (staggers several on one path).
    float phase = 0.0f;

    /// Where the platform stands t seconds after the start.
    PiecePose PoseAt(double t) const override;
    /// Seconds of one whole trip (travel and waits); 0 without a path or speed.
    double CycleSeconds() const override;

private:
    /// The points in the order they are visited, the start first and last.
    std::vector<glm::vec3> Stops() const;
};

}  // namespace echo::game
