#pragma once
// The data of an Animator's graph as written in scene and template files: pose motions (curves of
// rotations and positions over time for named bones), states that play one motion or blend
// several by a float parameter, and transitions between states on parameters.
//
//   "motions": [{"name": "Run", "length": 0.7, "curves": [
//       {"bone": "UpperLegL", "keys": [[0, -40, 0, 0], [0.35, 40, 0, 0], [0.7, -40, 0, 0]]}]}],
//   "states": [{"name": "Idle", "motion": "Idle"},
//              {"name": "Run", "blendParameter": "speed",
//               "blend": [{"motion": "Walk", "threshold": 1.5},
//                         {"motion": "Run", "threshold": 10}]}],
//   "transitions": [{"from": "Idle", "to": "Run", "duration": 0.15, "conditions": ["isRunning"]},
//                   {"from": "*", "to": "Jump", "conditions": ["jump"]},
//                   {"from": "Jump", "to": "Idle", "exitTime": 1, "conditions": ["isIdle"]}]

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/reflect.h"

namespace echo {

/// What a curve moves on its bones.
enum class AnimProperty {
    Rotation,  ///< Euler degrees [x, y, z] turned on top of the bone's rest rotation
    Position,  ///< an offset [x, y, z] added to the bone's rest position
};
ECHO_ENUM(AnimProperty, Rotation, Position)

/// One property of one bone over time.
struct AnimCurve {
    /// Name of the bones moved: every object with this name below the Animator's object, so two
    /// bodies built with the same bone names move alike.
    std::string bone;
    /// What the keys move.
    AnimProperty property = AnimProperty::Rotation;
    /// Keys [seconds, x, y, z] in rising time order; before the first and after the last key the
    /// nearest key holds.
    std::vector<glm::vec4> keys;
    /// Eases in and out of every key (swings slow down at their ends) instead of moving linearly.
    bool smooth = true;
};
ECHO_STRUCT(AnimCurve, ECHO_FIELD(bone), ECHO_FIELD(property), ECHO_FIELD(keys), ECHO_FIELD(smooth))

/// A pose clip: curves over a length of time, played once or looping.
struct AnimMotion {
    /// The name states use ("Run").
    std::string name;
    /// Seconds of one play; a looping motion's keys should end where they start.
    float length = 1.0f;
    /// Starts over at the end; otherwise holds the last pose.
    bool loop = true;
    /// The animated properties; bones without a curve keep their rest pose.
    std::vector<AnimCurve> curves;
};
ECHO_STRUCT(AnimMotion, ECHO_FIELD(name), ECHO_FIELD(length), ECHO_FIELD(loop), ECHO_FIELD(curves))

/// One motion of a blended state and the parameter value at which it plays alone.
struct AnimBlendPoint {
    /// Name of the motion.
    std::string motion;
    /// Parameter value at which this motion has full weight.
    float threshold = 0.0f;
};
ECHO_STRUCT(AnimBlendPoint, ECHO_FIELD(motion), ECHO_FIELD(threshold))

/// A state of the graph, played by name.
struct AnimState {
    /// The state's name ("Idle").
    std::string name;
    /// The motion played (when blend is empty).
    std::string motion;
    /// Float parameter that picks the mix of the blend points ("speed").
    std::string blendParameter;
    /// Motions mixed by blendParameter: between two neighbouring thresholds the weights move
    /// linearly, outside the range the nearest motion plays alone. The motions keep one phase.
    std::vector<AnimBlendPoint> blend;
    /// Playback rate factor.
    float speed = 1.0f;
};
ECHO_STRUCT(AnimState, ECHO_FIELD(name), ECHO_FIELD(motion), ECHO_FIELD(blendParameter), ECHO_FIELD(blend),
            ECHO_FIELD(speed))

/// A change of state that the graph makes by itself when its conditions hold.
struct AnimTransition {
    /// The state it leaves ("*": any state but the target).
    std::string from;
    /// The state it enters.
    std::string to;
    /// Each must hold: "name" (a bool parameter is true or a trigger is set), "!name" (the bool is
    /// false), "name > 1.5" or "name < 1.5" (a float parameter). Triggers named here are used up
    /// when the transition fires. No conditions: only the exit time decides.
    std::vector<std::string> conditions;
    /// Cross-fade seconds.
    float duration = 0.2f;
    /// When 0 or more: the transition waits until the state has played this many times its motion
    /// (1 = once through).
    float exitTime = -1.0f;
};
ECHO_STRUCT(AnimTransition, ECHO_FIELD(from), ECHO_FIELD(to), ECHO_FIELD(conditions), ECHO_FIELD(duration),
            ECHO_FIELD(exitTime))

}  // namespace echo
