#pragma once
// On the camera rig's inner root (under the turning pivot): when the character runs off to a side
// of where the camera looks (a turn of the way), the picture swings part of the way toward the
// running direction, so the next piece of the way comes into view before the player gets there.
// When the character runs back toward the camera, the camera draws back so the way stays in view.
// Only the picture moves: movement stays relative to the pivot, which the player turns.

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class CameraTurnLead : public Component {
    ECHO_COMPONENT(CameraTurnLead)

public:
    /// The character followed; the object tagged "Player" when unset.
    Ref<Object> target;
    /// The share of the angle between the view and the running direction the picture turns.
    float leadShare = 0.45f;
    /// The largest turn, degrees either way.
    float maxLeadDegrees = 30.0f;
    /// Below this ground speed (metres per second) the picture comes back to straight ahead.
    float minimumSpeed = 1.5f;
    /// How quickly the turn and the pull-back follow, per second.
    float easing = 3.0f;
    /// How much farther the camera sits (a share of its distance) while the player runs straight
    /// toward it, so the way the player is heading stays in the picture; less for a slant.
    float pullBackShare = 1.0f;
    /// The running speed (metres per second) at which the pull-back is full.
    float pullBackSpeed = 6.0f;

    /// The current turn, degrees (+ to the right).
    float LeadDegrees() const { return lead_; }
    /// The current pull-back (the distance ray caster's distanceScale).
    float PullBack() const { return pullBack_; }

    void OnLateFrame() override;

private:
    float lead_ = 0.0f;
    float pullBack_ = 1.0f;
    glm::vec3 lastFeet_{0.0f};
    bool haveLast_ = false;
};

}  // namespace echo::game
