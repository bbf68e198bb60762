/*
 * Assembles UI objects from components in code. UiBox describes a placement, AddUiChild copies it
 * into a RectTransform, and the image and text helpers add one component each to an existing
 * object. AddUiButton combines them on a single child object. The returned references and
 * component pointers are not owned by the caller.
 */
#include "platform/ui/ui_builder.h"

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_label.h"

namespace echo {

UiBox UiBox::Fill(float inset) {
    UiBox box;
    box.anchorMin = {0.0f, 0.0f};
    box.anchorMax = {1.0f, 1.0f};
    // With the anchors on the parent's edges, size is a change to the parent's size: an inset of
    // 10 in a parent 300 wide gives 300 - 20 = 280, and the centred pivot leaves 10 on each side.
    box.size = {-2.0f * inset, -2.0f * inset};
    return box;
}

UiBox UiBox::Centered(glm::vec2 size, glm::vec2 offset) {
    UiBox box;
    box.size = size;
    box.position = offset;
    return box;
}

UiBox UiBox::At(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
    UiBox box;
    // Sharing the value lines up matching points: anchor (1, 1) puts the box's bottom-right corner
    // on the parent's, so negative offsets move it inwards.
    box.anchorMin = box.anchorMax = box.pivot = anchor;
    box.size = size;
    box.position = offset;
    return box;
}

void FreeCursorForDialog(World& world) {
    Cursor& cursor = CursorOf(world);
    cursor.Unlock();
    cursor.Show();
}

Object& CreateUiCanvas(World& world, std::string name, int sortOrder) {
    Object* root = world.CreateObject(std::move(name));
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortOrder = sortOrder;
    return *root;
}

Object& AddUiChild(Object& parent, std::string name, const UiBox& box) {
    Object* child = parent.GetScene().CreateObject(std::move(name), &parent);
    RectTransform* rect = child->AddComponent<RectTransform>();
    rect->anchorMin = box.anchorMin;
    rect->anchorMax = box.anchorMax;
    rect->pivot = box.pivot;
    rect->anchoredPosition = box.position;
    rect->sizeDelta = box.size;
    return *child;
}

Image& AddUiImage(Object& object, std::string sprite, Color color, bool blocking) {
    Image* image = object.AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    image->raycastTarget = blocking;
    // Built images stretch to their box instead of keeping the picture's aspect.
    image->preserveAspect = false;
    return *image;
}

TextLabel& AddUiText(Object& object, std::string text, const UiTextStyle& style) {
    TextLabel* label = object.AddComponent<TextLabel>();
    label->text = std::move(text);
    label->fontSize = style.size;
    label->color = style.color;
    label->bold = style.bold;
    label->wrap = style.wrap;
    label->shadow = style.shadow;
    // Text that may not wrap shrinks to fit instead; wrapped text keeps its font size.
    label->autoSize = !style.wrap;
    return *label;
}

Button& AddUiButton(Object& parent, std::string name, const UiBox& box, Color color, std::string caption,
                    const UiTextStyle& style, std::function<void()> onClick) {
    Object& object = AddUiChild(parent, std::move(name), box);
    // Blocking is on so that the pill takes pointer hits. Image and caption sit on the same
    // object, where the draw list puts the text over the image.
    AddUiImage(object, "pill", color, true);
    if (!caption.empty()) AddUiText(object, std::move(caption), style);
    Button* button = object.AddComponent<Button>();
    // An empty std::function throws when called, so it is not added as a listener.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return *button;
}

}  // namespace echo
