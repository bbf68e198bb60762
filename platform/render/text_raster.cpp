/*
 * Turns a line of text into an RGBA picture. RasteriseText fetches a cached font, has SDL_ttf draw
 * the line and keeps only the alpha as letter coverage, from which WithRim composes the final
 * pixels. The font cache and its failure flag are plain statics shared by all calls, so calls must
 * not overlap.
 */
#include "platform/render/text_raster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/base/log.h"

namespace echo {

std::string WorldFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

namespace {

// Opens each size once and keeps the font for later calls. The first failure sets failed, after
// which every call returns null at once, so the error is logged a single time.
TTF_Font* FontOfSize(int pixelHeight) {
    static std::map<int, TTF_Font*> fonts;
    static bool failed = false;
    if (failed) return nullptr;
    if (auto it = fonts.find(pixelHeight); it != fonts.end()) return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        LogError(std::string("render: text off, SDL_ttf did not start: ") + TTF_GetError());
        failed = true;
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(WorldFontPath().c_str(), pixelHeight);
    if (!font) {
        LogError("render: text off, cannot open " + WorldFontPath() + ": " + TTF_GetError());
        failed = true;
        return nullptr;
    }
    fonts[pixelHeight] = font;
    return font;
}

// A dark rim around the letters, so a name reads against a bright sky and a dark wall alike.
constexpr int kRim = 3;
constexpr float kRimOpacity = 0.8f;

// White letters of alpha coverage (w × h) over their dark rim, kRim pixels wider on every side.
Picture WithRim(const std::vector<std::uint8_t>& alpha, int w, int h) {
    Picture picture;
    picture.width = w + 2 * kRim;
    picture.height = h + 2 * kRim;
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
    // Reads coverage as 0 to 1 in letter coordinates and gives 0 outside the bitmap, so the rim
    // search may step past its edges.
    auto letter = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return static_cast<float>(alpha[static_cast<std::size_t>(y) * w + x]) / 255.0f;
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            float rim = 0.0f;
            // The rim is the strongest coverage within a disc of radius 3: offset (2, 2) counts,
            // as 8 <= 9, but (3, 1) gives 10 and does not.
            for (int dy = -kRim; dy <= kRim; ++dy)
                for (int dx = -kRim; dx <= kRim; ++dx)
                    if (dx * dx + dy * dy <= kRim * kRim) rim = std::max(rim, letter(x - kRim + dx, y - kRim + dy));
            const float a = letter(x - kRim, y - kRim);
            // Letter over rim with straight alpha. With rim 1, a = 0 gives outA 0.8 and white 0; a
            // = 0.5 gives outA 0.9 and white 142. Where outA is 0 the division is skipped.
            const float outA = a + rim * kRimOpacity * (1.0f - a);
            std::uint8_t* px = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
            const auto white = static_cast<std::uint8_t>(outA > 0.0f ? std::lround(255.0f * a / outA) : 255);
            px[0] = px[1] = px[2] = white;
            px[3] = static_cast<std::uint8_t>(std::lround(255.0f * outA));
        }
    }
    return picture;
}

}  // namespace

Picture RasteriseText(std::string_view utf8, int pixelHeight) {
    Picture picture;
    if (utf8.empty()) return picture;
    TTF_Font* font = FontOfSize(pixelHeight);
    if (!font) return picture;
    // A string_view need not end in a zero byte, which the C call relies on.
    const std::string text(utf8);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return picture;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return picture;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(rgba->w) * rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Rows may be padded, so they are stepped by pitch. RGBA32 means byte order R, G, B, A on
        // every machine, which puts alpha at byte 3.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) alpha[static_cast<std::size_t>(y) * rgba->w + x] = row[x * 4 + 3];
    }
    SDL_UnlockSurface(rgba);
    const int w = rgba->w, h = rgba->h;
    SDL_FreeSurface(rgba);
    return WithRim(alpha, w, h);
}

}  // namespace echo
