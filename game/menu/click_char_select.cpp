/*
 * Selects a menu character from a click or tap on its collider. OnFrame picks the pointer position
 * for this frame and drops it when a UI control lies under it; CastAt then sends a ray through
 * that pixel and tells the canvas about a hit.
 */
#include "game/menu/click_char_select.h"

#include "game/menu/menu_sound.h"
#include "game/menu/select_char_canvas.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_layout.h"

namespace echo::game {

ECHO_REFLECT(ClickCharSelect, ECHO_FIELD(charType), ECHO_FIELD(selectCharCanvas))

namespace {

// The ray has no end in the game's sense; this is far beyond any menu scene.
constexpr float kUnlimited = 100000.0f;

// Lays the UI out afresh for the current screen size and hit-tests that layout, so the cost falls
// on frames with a press.
bool OverUi(World& world, glm::vec2 pixel) {
    const glm::ivec2 screen = Input(world).ScreenSize();
    UiLayout layout;
    LayoutUi(world, screen.x, screen.y, layout);
    return HitTestUi(layout, pixel) != nullptr;
}

const Camera* MainCamera(const World& world) {
    for (const Camera* camera : world.FindAll<Camera>())
        if (camera->Enabled()) return camera;
    return nullptr;
}

}  // namespace

void ClickCharSelect::OnFrame() {
    World& world = GetWorld();
    const InputState& input = Input(world);
    if (!CursorOf(world).Locked() && input.GetMouseButtonDown(MouseButton::Left)) {
        if (!OverUi(world, input.MousePosition())) CastAt(input.MousePosition());
        // Returns even when the UI took the click, so one frame does not handle both a click and a
        // touch.
        return;
    }
    const auto& touches = input.Touches();
    if (touches.empty() || touches.front().phase != TouchPhase::Began) return;
    if (!OverUi(world, touches.front().position)) CastAt(touches.front().position);
}

void ClickCharSelect::CastAt(glm::vec2 pixel) {
    World& world = GetWorld();
    const Camera* camera = MainCamera(world);
    if (!camera) return;
    const Ray ray = ScreenPointToRay(*camera, pixel, Input(world).ScreenSize());
    const auto hit = Raycast(world, ray.origin, ray.direction, kUnlimited);
    // The ray's hit must be this very object, so another collider in front of the character blocks
    // the selection.
    if (!hit || !hit->collider || &hit->collider->GetObject() != &GetObject()) return;
    SelectCharCanvas* canvas = selectCharCanvas.Get();
    if (!canvas) return;
    PlayMenuEffect();
    canvas->On_SelectChar(charType);
}

}  // namespace echo::game
