#pragma once
// Small helpers for building UI in code: the platform's own dialogs (house ads, the rating
// prompt) are made of the same canvases, rects, images, texts and buttons as the scenes' panels.

#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/color.h"

namespace echo {

class Button;
class Image;
class Object;
class TextLabel;
class World;

/// A colour from 0xRRGGBBAA.
constexpr Color ColorFromRgba(std::uint32_t rgba) {
    return Color{static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

/// Where a built UI object sits in its parent (the RectTransform fields, reference units).
struct UiBox {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 size{100.0f, 100.0f};

    /// Stretched over the whole parent, inset by inset units on every side.
    static UiBox Fill(float inset = 0.0f);
    /// A fixed size at the parent's centre, moved by offset.
    static UiBox Centered(glm::vec2 size, glm::vec2 offset = {0.0f, 0.0f});
    /// A fixed size anchored at anchor (a fraction of the parent) with the same pivot.
    static UiBox At(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0.0f, 0.0f});
};

/// Text looks for AddUiText.
struct UiTextStyle {
    float size = 28.0f;
    Color color;
    bool bold = false;
    bool wrap = false;
    bool shadow = false;
};

/// Frees and shows world's cursor so a dialog's buttons can be reached with the mouse (the game
/// locks it again when the player runs on).
void FreeCursorForDialog(World& world);
/// A new root object with an active Canvas (1280×720 reference, width/height match 0.5) drawn at
/// sortOrder, created in world's active scene.
Object& CreateUiCanvas(World& world, std::string name, int sortOrder);
/// A new child of parent with a RectTransform placed by box.
Object& AddUiChild(Object& parent, std::string name, const UiBox& box);
/// Adds an Image of sprite (see ui_pictures.h) tinted color; blocking makes it take pointer hits.
Image& AddUiImage(Object& object, std::string sprite, Color color, bool blocking = false);
/// Adds a centred TextLabel.
TextLabel& AddUiText(Object& object, std::string text, const UiTextStyle& style);
/// A child button: a pill of color with a centred caption that runs onClick when pressed.
Button& AddUiButton(Object& parent, std::string name, const UiBox& box, Color color, std::string caption,
                    const UiTextStyle& style, std::function<void()> onClick);

}  // namespace echo
