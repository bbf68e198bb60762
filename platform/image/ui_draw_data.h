#pragma once
// What the UI hands the renderer each frame: triangles in pixels of the drawable (origin top-left,
// y down), straight (non-premultiplied) alpha, grouped into batches drawn in order with one shader
// (texture × vertex colour). Plain data, so the renderer reads it without linking the UI.

#include <cstdint>
#include <vector>

namespace echo {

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

}  // namespace echo
