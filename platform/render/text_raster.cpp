#include "platform/render/text_raster.h"

#include <map>
#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/base/log.h"

namespace echo {

std::string WorldFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

namespace {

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

}  // namespace

Picture RasteriseText(std::string_view utf8, int pixelHeight) {
    Picture picture;
    if (utf8.empty()) return picture;
    TTF_Font* font = FontOfSize(pixelHeight);
    if (!font) return picture;
    const std::string text(utf8);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return picture;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    picture.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + rgba->w * 4, picture.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return picture;
}

}  // namespace echo
