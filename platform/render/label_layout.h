#pragma once
// What the camera sees of world labels (nameplates) and of see-through crowds: how much of a label
// shows at its distance, which labels stay when they would cover one another on screen (the nearer
// one wins), and whether a bounding sphere can show at all.

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace echo {

/// A label's rectangle on screen (pixels, any origin) and its distance from the camera.
struct LabelRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    float distance = 0.0f;
    /// Labels of one group (a ghost's nickname and its flag) show or hide together and never hide
    /// one another; nullptr makes a group of its own.
    const void* group = nullptr;
};

/// The opacity factor of a label distance metres away: 1 up to fadeStart, 0 from fadeEnd on,
/// linear between; fadeEnd of 0 or less means no fade. With fadeNear above 0 a label nearer than
/// fadeNear fades too, gone at a third of it, so one passing the camera never fills the picture.
float LabelFade(float distance, float fadeStart, float fadeEnd, float fadeNear = 0.0f);

/// For each rect, whether it shows: groups are taken nearest first (a group is as near as its
/// nearest rect), and a group with a rect that overlaps a rect already shown hides whole. No two
/// rects of different groups that show overlap.
std::vector<bool> UncoveredLabels(const std::vector<LabelRect>& rects);

/// True when a sphere of radius around centre may show through viewProj (it is not wholly
/// outside one of the six clip planes).
bool SphereInView(const glm::mat4& viewProj, const glm::vec3& centre, float radius);

/// The screen rectangle (pixels, origin bottom-left) of a camera-facing quad of width × height
/// world units centred on centre, seen through viewProj; false when it lies behind the camera.
bool ScreenRectOf(const glm::mat4& viewProj, const glm::vec3& centre, const glm::vec3& right, const glm::vec3& up,
                  float width, float height, glm::vec2 screen, LabelRect& out);

}  // namespace echo
