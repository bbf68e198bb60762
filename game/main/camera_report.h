#pragma once
// --camera-report: how often the player's camera shows the player and the way ahead. Each frame of
// play (the player alive, before the finish) it casts sight lines from the camera to the player's
// head, chest and feet; the frame counts as "player visible" when none meets an opaque mesh. The
// point where the player is 0.8 s later in the same run counts as "ahead visible" for a frame when
// it lies inside that frame's picture and the line to it meets no opaque mesh (tested once the run
// gets there, with the meshes that frame drew see-through counted so, at the course's places then).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/core/event.h"

namespace echo {
class MeshRenderer;
class World;
}  // namespace echo

namespace echo::game {

class CameraReport {
public:
    /// A report for pictures of width×height pixels (the camera's aspect is set from them when no
    /// window sets it).
    CameraReport(int width, int height);
    /// Samples the frame just run.
    void AfterFrame(World& world);
    /// "camera: player visible X% of frames, ahead visible Y%" (one decimal; 100 with no frames).
    std::string Line() const;

    /// Frames sampled and of them with the player in view; frames checked ahead and in view.
    std::int64_t Frames() const { return frames_; }
    std::int64_t PlayerVisible() const { return playerVisible_; }
    std::int64_t AheadFrames() const { return aheadFrames_; }
    std::int64_t AheadVisible() const { return aheadVisible_; }

    /// Seconds ahead of each frame the way is checked.
    static constexpr double kAheadSeconds = 0.8;

    /// One frame's picture: when, from where, and the meshes it drew see-through.
    struct Shot {
        double time;
        glm::vec3 eye;
        glm::mat4 viewProjection;
        std::vector<const MeshRenderer*> seeThrough;
    };

private:
    float aspect_;
    std::deque<Shot> shots_;
    std::int64_t frames_ = 0;
    std::int64_t playerVisible_ = 0;
    std::int64_t aheadFrames_ = 0;
    std::int64_t aheadVisible_ = 0;
    glm::vec3 lastFeet_{0.0f};
    bool haveLast_ = false;
    bool finished_ = false;
    bool subscribed_ = false;
    ScopedSubscription finishedSubscription_;
};

}  // namespace echo::game
