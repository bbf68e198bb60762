/*
 * Stores pictures by name and computes a few built-in masks when they are first asked for. Find
 * searches the stored slots first, so a picture added under a built-in name takes precedence. On a
 * miss MakeBuiltIn evaluates a coverage function at each pixel, and the result is stored through
 * Add before its address is returned.
 */
#include "platform/render/picture_library.h"

#include <algorithm>
#include <cmath>

namespace echo {

namespace {

// A white picture whose alpha is coverage(x, y) for x, y from -1 to 1, with soft edges.
template <class Coverage>
Picture MakeMask(int size, Coverage coverage) {
    Picture p;
    p.width = p.height = size;
    p.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f,
                        fy = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f;
            const float a = std::clamp(coverage(fx, fy), 0.0f, 1.0f);
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
        }
    }
    return p;
}

Picture MakeBuiltIn(std::string_view name) {
    constexpr int kSize = 64;
    // One pixel's width in the -1 to 1 range, 2 / 64 = 0.03125; dividing a distance by it ramps
    // alpha from 0 to 1 within one pixel of the outline.
    const float edge = 2.0f / kSize;
    if (name == "white") return MakeMask(4, [](float, float) { return 1.0f; });
    if (name == "circle")
        return MakeMask(kSize, [edge](float x, float y) { return (1.0f - std::sqrt(x * x + y * y)) / edge; });
    if (name == "star") {
        return MakeMask(kSize, [edge](float x, float y) {
            // Five points: the radius swings between inner and outer with the angle.
            const float r = std::sqrt(x * x + y * y);
            const float angle = std::atan2(x, y);
            // Folds the angle to its offset from the nearest point, -36 to 36 degrees: 80 degrees
            // becomes 8. The radius limit is 0.97 at offset 0 and 0.42 at 36.
            const float sector = std::fmod(std::fabs(angle) + 0.6283185f, 1.2566371f) - 0.6283185f;
            const float limit = 0.42f + 0.55f * (1.0f - std::fabs(sector) / 0.6283185f);
            return (limit - r) / edge;
        });
    }
    return {};
}

}  // namespace

PictureLibrary& PictureLibrary::Current() {
    static PictureLibrary library;
    return library;
}

void PictureLibrary::Add(std::string name, Picture picture) {
    picture.version = ++versions_;
    for (auto& slot : slots_) {
        if (slot->name == name) {
            // Replacing the contents inside the slot keeps pointers handed out by Find valid.
            slot->picture = std::move(picture);
            return;
        }
    }
    slots_.push_back(std::make_unique<Slot>(Slot{std::move(name), std::move(picture)}));
}

const Picture* PictureLibrary::Find(std::string_view name) {
    for (const auto& slot : slots_)
        if (slot->name == name) return &slot->picture;
    Picture builtIn = MakeBuiltIn(name);
    if (builtIn.width == 0) return nullptr;
    Add(std::string(name), std::move(builtIn));
    return &slots_.back()->picture;
}

}  // namespace echo
