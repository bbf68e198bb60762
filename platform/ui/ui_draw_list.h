#pragma once
// Builds what the UI hands the renderer each frame (the UiDrawList of platform/image/ui_draw_data.h)
// from the world's canvases.

#include <vector>

#include "platform/image/ui_draw_data.h"

namespace echo {

class Image;
class Object;
class World;

/// A picture that sits in the 3D world rather than on a canvas (a gate's filling ring), already
/// placed on the screen by whoever knows the camera: its rectangle in pixels.
struct UiWorldImage {
    const Image* image = nullptr;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

/// Lays out every active canvas of world for a screen of width×height pixels and fills list
/// (cleared first); worldImages are drawn first, beneath every canvas. Texture pointers stay valid
/// until the next call or the end of the process.
void BuildUiDrawList(World& world, int width, int height, UiDrawList& list,
                     const std::vector<UiWorldImage>& worldImages = {});
/// True when object or one of its parents holds a Canvas (its pictures belong to that canvas).
bool IsUnderCanvas(const Object& object);

}  // namespace echo
