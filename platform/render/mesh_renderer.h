#pragma once
// A primitive shape drawn at its object's world placement with a simple material.

#include <cstdint>
#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Draws one built-in mesh at the object's world transform.
///
/// Meshes: "box" (1×1×1, centred), "sphere" (diameter 1), "capsule" (height 2, radius 0.5, centred),
/// "cylinder" (height 2, radius 0.5, centred), "plane" (1×1 in XZ, facing +Y), and "sphere_low",
/// "capsule_low", "cylinder_low" (the same shapes, coarse, for far or crowded things), "figure_low"
/// (a standing figure 1 tall, centred, in a few dozen triangles: a far member of a crowd). Textures are
/// patterns made in code: "" (plain), "checker", "grid", "stripes", "noise"; they are laid out in
/// world units (textureScale repeats per unit) so scaled platforms keep an even pattern.
/// Objects whose placement stays still are drawn from cached instance buffers; moving ones are
/// gathered each frame.
class MeshRenderer : public Component {
    ECHO_COMPONENT(MeshRenderer)

public:
    /// The mesh's name (see the class comment); an unknown name draws nothing and logs once.
    std::string mesh = "box";
    /// Base colour; alpha below 1 draws the object transparent, after the opaque ones.
    Color color;
    /// Pattern name, or "" for a plain surface.
    std::string texture;
    /// Pattern repeats per world unit.
    float textureScale = 1.0f;
    /// Whether the object throws a shadow from the sun.
    bool castShadows = true;
    /// Self-lit amount from 0 (lit by sun and ambient only) to 1 (its colour regardless of light).
    float emission = 0.0f;
    /// Off: sight lines pass through it and the camera never fades it for being in the way (a
    /// ghost's body, whose look is its own).
    bool blocksSight = true;

    /// Adds itself to the world's draw list.
    void OnActivate() override;
    /// Leaves the world's draw list.
    void OnDeactivate() override;

    /// A number given at each activation, unique in the world (0 while inactive).
    std::uint64_t DrawSerial() const { return drawSerial_; }

private:
    std::uint64_t drawSerial_ = 0;
};

}  // namespace echo
