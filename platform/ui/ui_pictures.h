#pragma once
// The UI's pictures, drawn in code into one atlas texture that text glyphs share, so a whole
// canvas usually draws as one batch. Names an Image may use:
//   "" (plain), "white", "panel" (rounded card), "pill" (fully rounded ends), "circle", "ring",
//   "star_gold", "star_silver", "heart", "key", "checkpoint", "arrow_up", "arrow_down",
//   "arrow_left", "arrow_right", "icon_jump", "icon_run", "check", "lock", "gear", "speaker",
//   "music", "trash", "play", "close", "flag_empty" (no flag chosen). "Flags/xx" and any other name
//   are flags: the picture given by SetFlagPicture, else a coloured placeholder per name.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/ui_draw_list.h"

namespace echo {

/// Where a picture sits in the atlas and how it stretches.
struct UiSprite {
    /// Texture coordinates of the picture's corners (0..1).
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    /// Size in texels.
    glm::vec2 size{0.0f};
    /// Corner border in texels for nine-slice stretching (0: stretched whole).
    float border = 0.0f;
    /// Corners take half the rectangle's shorter side (a pill), whatever the Image's cornerRadius.
    bool pill = false;
};

/// The process-wide UI atlas: pictures at the top, glyphs below. Main thread only. It is kSize
/// texels wide; its height starts at kSize and doubles (up to kMaxHeight) when text needs more
/// glyph room, as a phone at 3x density does: every texel keeps its place, only V coordinates
/// (texel row / Height()) change.
class UiAtlas {
public:
    static constexpr int kSize = 1024;
    static constexpr int kMaxHeight = 8192;
    /// The one atlas (pictures drawn on first use).
    static UiAtlas& Shared();

    /// The texture (stable address for the process; version bumps on change).
    const UiTexture& Texture() const { return texture_; }
    /// The picture called name (generating flags on first use).
    UiSprite Sprite(std::string_view name);
    /// Draws picture (straight RGBA, rows top-down, any size) into the flag cell of name, so
    /// Images naming it ("tr" or "Flags/tr") show it; replaces an earlier picture of that name.
    void SetFlagPicture(std::string_view name, int width, int height, const std::vector<std::uint8_t>& rgba);
    /// Texture coordinate of a white texel (plain rectangles).
    glm::vec2 WhiteUv() const;

    /// The atlas's height in texels now (kSize, or more after it grew).
    int Height() const { return texture_.height; }
    /// Reserves a w×h block in the glyph area, growing the atlas when it is full; false when it is
    /// full at kMaxHeight. x, y receive its texel corner.
    bool AllocateGlyph(int w, int h, int& x, int& y);
    /// Empties the glyph area (callers drop their glyph caches); bumps the version.
    void ClearGlyphs();
    /// Writes an alpha mask into the atlas at (x, y) as white with that alpha; bumps the version.
    void WriteAlpha(int x, int y, int w, int h, const std::uint8_t* alpha, int pitch);
    /// Number of ClearGlyphs calls so far (glyph caches compare against it).
    std::uint64_t GlyphGeneration() const { return glyphGeneration_; }

private:
    UiAtlas();
    void EnsurePictures();
    UiSprite Cell(int cellX, int cellY, float border = 0.0f, bool pill = false) const;
    UiSprite Flag(std::string_view code);
    int FlagSlot(std::string_view code, bool& known);
    UiSprite FlagSprite(int slot) const;

    UiTexture texture_;
    bool pictures_ = false;
    int flagCount_ = 0;
    std::vector<std::pair<std::string, int>> flags_;  // name and cell
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    std::uint64_t glyphGeneration_ = 0;
};

}  // namespace echo
