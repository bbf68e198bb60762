#pragma once
// The look of a ghost's body: every model (a hierarchy of primitive renderers) takes the normal
// ghost material when the ghost starts, and the ghost material while the player overlaps the
// ghost's trigger volume, so a ghost running through the player fades instead of hiding it. Within
// cameraFadeDistance of the camera the ghost fades out too, so one passing the camera never fills
// the picture.

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Camera;
class MeshRenderer;
}  // namespace echo

namespace echo::game {

/// How a ghost body is drawn: each part keeps its own colour, mixed toward a tint.
struct GhostMaterial {
    /// The colour mixed into every part; its alpha is how far (0 keeps the part's colour).
    Color tint{0.55f, 0.85f, 1.0f, 0.5f};
    /// Opacity of every part (below 1 is see-through).
    float alpha = 0.55f;
    /// Self-lit amount, so ghosts glow a little in the shade.
    float emission = 0.25f;
    /// Whether the parts throw shadows.
    bool castShadows = false;
};
ECHO_STRUCT(GhostMaterial, ECHO_FIELD(tint), ECHO_FIELD(alpha), ECHO_FIELD(emission), ECHO_FIELD(castShadows))

class GhostVfx : public Component {
    ECHO_COMPONENT(GhostVfx)

public:
    /// The models whose renderers (on them and below) change look; objects without any are skipped.
    std::vector<Ref<Object>> ghostModels;
    /// The normal look of the ghost.
    GhostMaterial pbrMat;
    /// The look while the player overlaps the ghost.
    GhostMaterial ghostMat{{0.75f, 0.95f, 1.0f, 0.7f}, 0.2f, 0.35f, false};

    /// Metres from the camera under which the ghost starts to fade; it is gone at a third of it.
    float cameraFadeDistance = 2.0f;
    /// Metres from the camera beyond which the body is drawn with the coarse shapes (a crowd of
    /// ghosts then costs a tenth of the triangles); 0 keeps the full shapes.
    float lowDetailDistance = 8.0f;
    /// Metres from the camera beyond which the smallest parts (eyes, nose, a hair tie: none wider
    /// than kSmallPart) are not drawn, being a pixel or two there; 0 always draws them.
    float detailDistance = 14.0f;
    /// Metres from the camera beyond which the whole body is one coarse standing figure (a few
    /// dozen triangles, the body's mean colour under the same tint and opacity, every far ghost in
    /// one draw); 0 always draws the parts. Nearer than lowDetailDistance and detailDistance, it
    /// takes over from them.
    float crowdDistance = 5.0f;
    /// How many ghosts must be on the course at once before crowdDistance applies: the figure does
    /// not run, so the few ghosts of a usual race keep their running bodies at any distance; 0
    /// applies it to any number.
    int crowdSize = 24;
    /// The largest size, metres, of a part that detailDistance leaves out.
    static constexpr float kSmallPart = 0.065f;

    /// Gives every model's renderers material, in the order of ghostModels, its opacity times fade.
    void Apply(const GhostMaterial& material, float fade = 1.0f);
    /// How much of a ghost shows at distance metres from the camera: 1 from fadeDistance on, 0
    /// under a third of it, linear between.
    static float CameraFade(float distance, float fadeDistance);
    /// True while the player overlaps the trigger volume.
    bool PlayerInside() const { return playerInside_; }

    /// Remembers each part's own colour and applies pbrMat.
    void OnStart() override;
    /// The player (tag "Player") entering: ghostMat.
    void OnTriggerEnter(Object& other) override;
    /// The player leaving: pbrMat.
    void OnTriggerLeave(Object& other) override;
    /// True while the body is drawn as the coarse figure (beyond crowdDistance).
    bool AsFigure() const { return asFigure_; }

    /// Fades the body near the camera.
    void OnLateFrame() override;

private:
    struct Part {
        Ref<MeshRenderer> renderer;
        Color base;
        std::string mesh;  // the part's own (full) shape
        bool small = false;
        float area = 0.0f;  // its surface, roughly (for the figure's mean colour)
    };
    void SetLowDetail(bool low);
    void SetSmallPartsShown(bool shown);
    void SetAsFigure(bool figure);
    void ShowParts();
    void CollectParts();
    MeshRenderer* Figure();

    std::vector<std::vector<Part>> parts_;  // per model, its renderers with their own colours
    bool collected_ = false;
    bool playerInside_ = false;
    float fade_ = 1.0f;  // the camera fade last applied, in steps of 0.1
    bool lowDetail_ = false;
    bool smallPartsShown_ = true;
    bool asFigure_ = false;
    Ref<MeshRenderer> figure_;     // made the first time the ghost is that far
    std::vector<Color> meanBase_;  // per model, the mean of its parts' own colours
};

}  // namespace echo::game
