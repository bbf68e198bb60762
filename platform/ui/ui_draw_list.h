#pragma once
// What the UI hands the renderer each frame: triangles in pixels of the drawable (origin top-left,
// y down), straight (non-premultiplied) alpha, grouped into batches drawn in order with one shader
// (texture × vertex colour).

#include <cstdint>
#include <vector>

namespace echo {

class Image;
class Object;
class World;

/// One corner of a UI triangle: pixel position, texture coordinate (0..1) and colour.
struct UiVertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
};

/// Pixels of a UI texture kept on the CPU. The renderer re-uploads when (id, version) changes.
struct UiTexture {
    /// Stable identity of the texture for the life of the process.
    std::uint64_t id = 0;
    /// Bumped whenever rgba changes (a glyph added to the atlas).
    std::uint64_t version = 0;
    int width = 0, height = 0;
    /// RGBA8, rows top-down, width*height*4 bytes.
    std::vector<std::uint8_t> rgba;
    /// Drawn smaller than its texels (a picture on a tile): the renderer keeps mipmaps for it.
    bool mipmaps = false;
};

/// A run of indices drawn with one texture and one scissor rectangle.
struct UiBatch {
    /// The texture, or nullptr for plain white.
    const UiTexture* texture = nullptr;
    std::uint32_t firstIndex = 0, indexCount = 0;
    /// Scissor in pixels (top-left origin); clipW < 0 means no clip.
    int clipX = 0, clipY = 0, clipW = -1, clipH = -1;
};

/// A whole frame of UI: vertices, triangle indices and the batches that draw them.
struct UiDrawList {
    int width = 0, height = 0;
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;
};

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
