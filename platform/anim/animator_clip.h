#pragma once
// A simple transform clip of an Animator state: while the state plays, one object's local
// position and/or rotation move from where they were when the state began to set values over a
// duration (a gate's door sliding open).

#include <string>

#include <glm/vec3.hpp>

#include "platform/core/reflect.h"

namespace echo {

/// One clip; the Animator plays every clip whose state is the current state.
struct AnimatorClip {
    /// The state this clip belongs to ("Open").
    std::string state;
    /// Path of the moved object below the Animator's object ("Door", "Frame/Door"); empty moves
    /// the Animator's own object.
    std::string target;
    /// Whether the local position moves to localPosition.
    bool animatePosition = false;
    /// The local position at the end of the clip.
    glm::vec3 localPosition{0.0f};
    /// Whether the local rotation turns to localEulerAngles.
    bool animateRotation = false;
    /// The local rotation at the end of the clip, Euler angles in degrees.
    glm::vec3 localEulerAngles{0.0f};
    /// Seconds from the start values to the end values; 0 or less jumps at once.
    float duration = 1.0f;
};

ECHO_STRUCT(AnimatorClip, ECHO_FIELD(state), ECHO_FIELD(target), ECHO_FIELD(animatePosition), ECHO_FIELD(localPosition),
            ECHO_FIELD(animateRotation), ECHO_FIELD(localEulerAngles), ECHO_FIELD(duration))

}  // namespace echo
