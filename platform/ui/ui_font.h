#pragma once
// Text for the UI: DejaVu Sans (regular and bold) through SDL2_ttf, glyphs rasterised on first
// use into the shared UI atlas. Nothing is loaded or rasterised until text is measured or drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace echo {

/// One glyph placed in the atlas.
struct UiGlyph {
    /// Texel rectangle in the atlas (w or h 0: nothing to draw, e.g. a space).
    int x = 0, y = 0, w = 0, h = 0;
    /// Offset of the glyph's picture from the pen position (left) and the line top.
    float offsetX = 0.0f;
    /// Pen advance in pixels.
    float advance = 0.0f;
};

/// Font metrics and glyph cache per (face, pixel size). Main thread only.
class UiFont {
public:
    /// The process-wide fonts.
    static UiFont& Shared();

    /// True when the font files could be opened (logged once when not).
    bool Available();
    /// Line height (line skip) in pixels of a pixelSize font.
    float LineHeight(bool bold, int pixelSize);
    /// The glyph of code point cp (a replacement when the font lacks it); rasterises it into the
    /// atlas on first use. Returns false when the atlas is full.
    bool Glyph(bool bold, int pixelSize, char32_t cp, UiGlyph& out);
    /// Kerning between two code points in pixels.
    float Kerning(bool bold, int pixelSize, char32_t left, char32_t right);
    /// Width in pixels of one line of text.
    float MeasureLine(bool bold, int pixelSize, std::u32string_view line);

    /// Where the fonts are looked up (default: Debian's fonts-dejavu-core folder).
    static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    ~UiFont();

private:
    UiFont();
    struct Face;
    Face* FaceFor(bool bold, int pixelSize);
    void DropGlyphsIfAtlasCleared();

    std::vector<std::unique_ptr<Face>> faces_;  // opened on first use, closed with the fonts
    bool tried_ = false;
    bool ok_ = false;
    std::uint64_t atlasGeneration_ = 0;
};

}  // namespace echo
