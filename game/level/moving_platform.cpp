/*
 * Turns a list of offsets into a place for any moment. The offsets become a closed tour of world
 * points, the waits and travel times along it add up to one cycle, and a given time is wrapped
 * into that cycle and walked off leg by leg. No progress is stored between calls, so times may be
 * asked for in any order.
 */
#include "game/level/moving_platform.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace echo::game {

ECHO_REFLECT(MovingPlatform, ECHO_FIELD(path), ECHO_FIELD(speed), ECHO_FIELD(waitTime), ECHO_FIELD(loop),
             ECHO_FIELD(phase))

namespace {

bool Usable(float v) {
    return std::isfinite(v) && v > 0.0f;
}

float Wait(float w) {
    return std::isfinite(w) && w > 0.0f ? w : 0.0f;
}

}  // namespace

std::vector<glm::vec3> MovingPlatform::Stops() const {
    const glm::vec3 start = StartPose().position;
    std::vector<glm::vec3> stops{start};
    for (const glm::vec3& offset : path)
        if (std::isfinite(offset.x + offset.y + offset.z)) stops.push_back(start + offset);
    if (stops.size() < 2) return stops;
    if (loop) {
        stops.push_back(start);
    } else {
        // k starts at the last index and drops before each use: S, A, B gains A and S, giving S,
        // A, B, A, S.
        for (size_t k = stops.size() - 1; k-- > 0;) stops.push_back(stops[k]);
    }
    return stops;
}

double MovingPlatform::CycleSeconds() const {
    const std::vector<glm::vec3> stops = Stops();
    if (stops.size() < 2 || !Usable(speed)) return 0.0;
    double total = 0.0;
    for (size_t k = 0; k + 1 < stops.size(); ++k)
        total += Wait(waitTime) + glm::length(stops[k + 1] - stops[k]) / static_cast<double>(speed);
    return total;
}

PiecePose MovingPlatform::PoseAt(double t) const {
    PiecePose pose = StartPose();
    const double cycle = CycleSeconds();
    if (!(cycle > 0.0)) return pose;
    const std::vector<glm::vec3> stops = Stops();
    double at = std::fmod(t + (std::isfinite(phase) ? phase : 0.0f), cycle);
    // fmod keeps the sign of its dividend, so a negative phase can land below zero.
    if (at < 0.0) at += cycle;
    for (size_t k = 0; k + 1 < stops.size(); ++k) {
        const double wait = Wait(waitTime);
        if (at < wait) {
            pose.position = stops[k];
            return pose;
        }
        at -= wait;
        const glm::vec3 leg = stops[k + 1] - stops[k];
        const double travel = glm::length(leg) / static_cast<double>(speed);
        // A leg of zero length fails this test, which keeps the division from meeting a zero.
        if (at < travel) {
            pose.position = stops[k] + leg * static_cast<float>(at / travel);
            return pose;
        }
        at -= travel;
    }
    pose.position = stops.front();
    return pose;
}

}  // namespace echo::game
