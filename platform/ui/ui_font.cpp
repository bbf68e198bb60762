/*
 * Opens fonts on demand and turns code points into rectangles in the shared atlas, plus the
 * metrics needed to place them. The public queries go through FaceFor, which starts the library on
 * first use and finds or opens the face for a weight and size. Glyph answers from that face's map
 * or rasterises, copies the coverage into UiAtlas and remembers the result. Remembered rectangles
 * hold for one atlas generation, so generations are compared before each lookup. Without usable
 * fonts the calls still answer, with false, zero or the pixel size.
 */
#include "platform/ui/ui_font.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/base/log.h"
#include "platform/ui/ui_pictures.h"

namespace echo {

namespace {
struct CloseFont {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
}  // namespace

/// One opened font file at one pixel size, with the glyphs rasterised from it; owns the font.
struct UiFont::Face {
    bool bold = false;
    // The clamped size FaceFor opened, which can differ from the size a caller asked for.
    int pixelSize = 0;
    std::unique_ptr<TTF_Font, CloseFont> font;
    // Also holds blanks and, under the missing code point, the '?' that stands in for it.
    std::unordered_map<char32_t, UiGlyph> glyphs;
};

UiFont& UiFont::Shared() {
    static UiFont fonts;
    return fonts;
}

// Defined here because the vector of unique_ptr needs Face to be a complete type.
UiFont::UiFont() = default;

UiFont::~UiFont() {
    faces_.clear();  // every font closes before the library ends
    // ok_ is set only while TTF_Init is still in force; the failing paths in Available leave
    // nothing to undo.
    if (ok_) TTF_Quit();
}

// The first call decides for the whole process: a failure is remembered and not retried, which
// also keeps the log to one message.
bool UiFont::Available() {
    if (tried_) return ok_;
    tried_ = true;
    if (TTF_Init() != 0) {
        LogError(std::string("ui: text is not drawn, the font library failed: ") + TTF_GetError());
        return false;
    }
    // Both weights must open, so one missing file turns off all text.
    for (const char* path : {kRegularPath, kBoldPath}) {
        TTF_Font* probe = TTF_OpenFont(path, 16);
        if (!probe) {
            LogError(std::string("ui: text is not drawn, cannot open ") + path + ": " + TTF_GetError());
            TTF_Quit();
            return false;
        }
        TTF_CloseFont(probe);
    }
    ok_ = true;
    return true;
}

// The pointer stays valid as faces_ grows, since the vector moves only the unique_ptrs, and faces
// go away only in the destructor.
UiFont::Face* UiFont::FaceFor(bool bold, int pixelSize) {
    if (!Available()) return nullptr;
    // Requests for 2 and 4 pixels share one face, as do 256 and 300.
    pixelSize = std::clamp(pixelSize, 4, 256);
    for (const std::unique_ptr<Face>& face : faces_)
        if (face->bold == bold && face->pixelSize == pixelSize) return face.get();
    std::unique_ptr<TTF_Font, CloseFont> font(TTF_OpenFont(bold ? kBoldPath : kRegularPath, pixelSize));
    if (!font) return nullptr;
    TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
    TTF_SetFontKerning(font.get(), 1);
    faces_.push_back(std::make_unique<Face>(Face{bold, pixelSize, std::move(font), {}}));
    return faces_.back().get();
}

// One generation covers the whole atlas, so a change empties the maps of all faces; the fonts stay
// open and glyphs are rasterised again when asked for.
void UiFont::DropGlyphsIfAtlasCleared() {
    const std::uint64_t generation = UiAtlas::Shared().GlyphGeneration();
    if (generation == atlasGeneration_) return;
    atlasGeneration_ = generation;
    for (const std::unique_ptr<Face>& face : faces_) face->glyphs.clear();
}

float UiFont::LineHeight(bool bold, int pixelSize) {
    Face* face = FaceFor(bold, pixelSize);
    return face ? static_cast<float>(TTF_FontLineSkip(face->font.get())) : static_cast<float>(pixelSize);
}

// Writes out only on success. It fails without a face, when the atlas has no room, or when the
// font lacks both cp and '?'.
bool UiFont::Glyph(bool bold, int pixelSize, char32_t cp, UiGlyph& out) {
    Face* face = FaceFor(bold, pixelSize);
    if (!face) return false;
    DropGlyphsIfAtlasCleared();
    if (auto found = face->glyphs.find(cp); found != face->glyphs.end()) {
        out = found->second;
        return true;
    }
    const Uint32 code = static_cast<Uint32>(cp);
    if (!TTF_GlyphIsProvided32(face->font.get(), code)) {
        // Ends the recursion below when '?' itself is missing.
        if (cp == U'?') return false;
        if (!Glyph(bold, pixelSize, U'?', out)) return false;
        face->glyphs[cp] = out;
        return true;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(face->font.get(), code, &minx, &maxx, &miny, &maxy, &advance);
    UiGlyph glyph;
    glyph.advance = static_cast<float>(advance);
    // Glyphs without ink keep a zero rectangle and only move the pen.
    if (cp != U' ' && maxx > minx) {
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(face->font.get(), code, white);
        // RGBA32 fixes the byte order in memory, so alpha is byte 3 of a pixel on any platform.
        SDL_Surface* rgba = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (rendered) SDL_FreeSurface(rendered);
        if (rgba) {
            int x = 0, y = 0;
            // Nothing is cached here, so a later call tries again.
            if (!UiAtlas::Shared().AllocateGlyph(rgba->w, rgba->h, x, y)) {
                SDL_FreeSurface(rgba);
                return false;
            }
            std::vector<std::uint8_t> alpha(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
            SDL_LockSurface(rgba);
            for (int row = 0; row < rgba->h; ++row) {
                // Rows are stepped by pitch, because a surface row can be longer than w * 4 bytes.
                const auto* src =
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(row) * rgba->pitch;
                for (int col = 0; col < rgba->w; ++col)
                    alpha[static_cast<std::size_t>(row * rgba->w + col)] = src[col * 4 + 3];
            }
            SDL_UnlockSurface(rgba);
            UiAtlas::Shared().WriteAlpha(x, y, rgba->w, rgba->h, alpha.data(), rgba->w);
            glyph.x = x;
            glyph.y = y;
            glyph.w = rgba->w;
            glyph.h = rgba->h;
            // The rendered picture starts at the pen, or left of it for glyphs that reach back.
            glyph.offsetX = static_cast<float>(std::min(0, minx));
            SDL_FreeSurface(rgba);
        }
    }
    face->glyphs[cp] = glyph;
    out = glyph;
    return true;
}

float UiFont::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
    Face* face = FaceFor(bold, pixelSize);
    if (!face) return 0.0f;
    return static_cast<float>(
        TTF_GetFontKerningSizeGlyphs32(face->font.get(), static_cast<Uint32>(left), static_cast<Uint32>(right)));
}

// Adds the advances and the kerning between neighbours: advances 10 and 10 with kerning -1 give
// 19.
float UiFont::MeasureLine(bool bold, int pixelSize, std::u32string_view line) {
    Face* face = FaceFor(bold, pixelSize);
    if (!face) return 0.0f;
    float width = 0.0f;
    char32_t previous = 0;
    for (char32_t cp : line) {
        if (previous) width += Kerning(bold, pixelSize, previous, cp);
        // The glyph cache holds the advance (the glyph is drawn right after measuring anyway).
        UiGlyph glyph;
        if (Glyph(bold, pixelSize, cp, glyph)) {
            width += glyph.advance;
        } else {
            // With no atlas room the advance comes straight from the font, so the width does not
            // depend on how full the atlas is.
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            TTF_GlyphMetrics32(face->font.get(), static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance);
            width += static_cast<float>(advance);
        }
        previous = cp;
    }
    return width;
}

}  // namespace echo
