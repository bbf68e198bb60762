#pragma once
// On the player's camera: whatever is drawn between the camera and the player (a pole, a banner, a
// gate's post, a star, a cloud) fades to see-through while it is in the way, and so does what
// stands between the camera and where the player is heading. Solid course pieces still pull the
// camera in front of them (the distance ray caster works on colliders); this handles the rest. Runs
// after the camera has moved for the frame, so the picture drawn is the one that was tested.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class MeshRenderer;
}

namespace echo::game {

class CameraSeeThrough : public Component {
    ECHO_COMPONENT(CameraSeeThrough)

public:
    /// The character watched; the object tagged "Player" when unset.
    Ref<Object> target;
    /// The alpha a mesh in the way fades to.
    float fadedAlpha = 0.25f;
    /// Alpha a mesh in the way takes at once (it then eases on to fadedAlpha): nothing hides the
    /// player for even one frame.
    float firstFadeAlpha = 0.5f;
    /// How quickly alpha moves, per second.
    float fadeSpeed = 4.0f;
    /// Seconds ahead the point where the player is heading is taken.
    float aheadSeconds = 0.8f;
    /// The least radius round the player, metres, that counts as the way ahead (standing still).
    float aheadDistance = 3.0f;

    /// How many meshes are faded (or fading back) now.
    std::size_t FadedCount() const { return faded_.size(); }

    /// Lets the camera's distance ray caster sit behind colliders nothing draws (a course's guard
    /// walls): they hide nothing, so they need not pull the camera in.
    void OnStart() override;
    void OnLateFrame() override;
    void OnDeactivate() override;

private:
    struct Faded {
        Ref<MeshRenderer> mesh;
        float originalAlpha = 1.0f;
        bool inWay = false;
    };
    Object* Target();
    void MarkInWay(MeshRenderer* mesh);
    std::vector<Faded> faded_;
    glm::vec3 lastFeet_{0.0f};
    bool haveLast_ = false;
};

}  // namespace echo::game
