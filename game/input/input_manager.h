#pragma once
// The run's input, once per frame: the look drag from a finger on the right half of the screen,
// the keyboard, the direction sum and a release check, written into the InputData record on the
// same object. The on-screen controls (the manager's direct children) call PointerDown/PointerUp
// with their button names. The first on-screen press or held keyboard direction of a run raises
// OnFirstInput once, until the first input is re-armed.
//
// On desktop the mouse turns the camera while the cursor is locked (settings "mouse_sensitivity",
// default 1, and "mouse_invert_y"), and a gamepad plays the run: the left stick moves (it presses
// the direction buttons, so it raises the first input like the keys), the right stick turns the
// camera, A jumps, a shoulder button runs. The on-screen controls hide while the keyboard or a
// gamepad is used and come back at the first touch; a desktop with no touch screen shows them only
// once a finger touches it, a touch device always.
//
// Every look value is the camera's turn rate for this frame: the camera controller multiplies it
// by the frame time, so a drag or a mouse movement (a distance) is divided by the frame time here,
// and the same drag turns the camera by the same angle at any frame rate.

#include <array>
#include <cstddef>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/input/input_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/event_list.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class InputManager : public Component {
    ECHO_COMPONENT(InputManager)

    /// The record this manager writes; taken from its own object when it is first active.
    Ref<InputData> input;
    /// Runs once at the first input of a run: the calls set in the scene, then the handlers added
    /// by code (the level timer, the ghost recorder), in the order added.
    EventList OnFirstInput;
    /// True once the first input of this run has been raised.
    bool firstInput = false;
    /// The screen diagonal in inches, computed once when the manager is first active.
    float screenInch = 0.0f;
    /// This frame's movement in pixels of the look touch.
    glm::vec2 t_delta{0.0f};
    /// Mouse-drag movement, the fallback of t_delta: while the free cursor drags with the left
    /// button from the right half of the screen (not on the UI), the mouse's movement this frame.
    glm::vec2 mpos_delta{0.0f};
    /// The look computation of the current frame: the drag in pixels, as screen fractions, in
    /// inches, times 20.
    glm::vec2 dtl1{0.0f}, dtl2{0.0f}, dtl3{0.0f}, dtl4{0.0f};
    /// Hide the on-screen controls while the keyboard or a gamepad is used (desktop), until the
    /// next touch.
    bool hideTouchControlsOnKeys = true;
    /// True while the on-screen controls are hidden for keyboard or gamepad play, and on a desktop
    /// with no touch screen until its first touch.
    bool touchControlsHidden = false;

    /// The desktop editor's fixed density (dots per inch).
    static constexpr float kEditorDpi = 428.0f;
    /// The density used when the platform reports an implausible one.
    static constexpr float kFallbackDpi = 150.0f;

    /// An on-screen button went down: "left", "right", "fwd", "bck", "down", "up", "jump" set that
    /// button, "run" sets run and fwd, other names set nothing; then the first input is raised if
    /// it has not been in this run.
    void PointerDown(std::string_view buttonName);
    /// An on-screen button went up: clears what PointerDown of the same name set (others: nothing).
    void PointerUp(std::string_view buttonName);
    /// Shows (true) or hides (false) every direct child (the on-screen controls), then raises
    /// OnInputManagerOnOff with isActive when it has subscribers. Showing them (play resumes)
    /// lets the next mouse motion take the pointer (TakePointerOnMotion).
    void SetAllChildrenActive(bool isActive);
    /// Sets the record's eight buttons to false and both look values to 0.
    void ResetInputData();
    /// Re-arms the first input: the next input raises it again.
    void ResetFirstInput();
    /// Sets dtl1..dtl4 and mpos_delta to zero.
    void ResetVars();

    /// The screen diagonal in inches for this world's screen size and density.
    float getScreenInch() const;
    /// The diagonal of a screen of size pixels at dpi dots per inch: float sums of the 32-bit
    /// integer squares, square root and division in double precision.
    static float getScreenInch(glm::ivec2 size, float dpi);
    /// The density used for this world's screen.
    float getDpi() const;
    /// The density used for a reported one: kEditorDpi in the desktop editor, else kFallbackDpi
    /// when reported is below 25 or above 1000 (0 = unknown), else reported.
    static float getDpi(float reported, bool inDesktopEditor);

    /// Look units per pixel of mouse motion at sensitivity 1 (at 60 frames per second; about an
    /// eighth of a degree with the camera's default speed).
    static constexpr float kMouseLookPerPixel = 0.03f;
    /// Look units at full tilt of the right stick (a turn rate: 150 degrees per second with the
    /// camera's default speed).
    static constexpr float kStickLook = 0.6f;

    /// Look from touches: the last right-half touch's movement (half width counts as right),
    /// scaled to the screen and divided by the frame time into look_x / look_y; then the locked
    /// mouse's motion and the right stick add to them.
    void UpdateControls();
    /// Keys and gamepad of this frame: presses, then releases; a held direction locks and hides the
    /// cursor and raises the first input; Escape frees and shows the cursor.
    void KeyboardSupport();
    /// direction = the sum of the held direction buttons' unit vectors.
    void CalculateDirection();
    /// With no touch on the screen, no key or mouse button held and the gamepad at rest, clears all
    /// eight buttons (releases that were never reported).
    void CheckTouchCount();
    /// Hides the on-screen controls when the keyboard or gamepad is used, shows them at a touch; a
    /// desktop with no touch screen starts without them, a touch device always shows them.
    void UpdateTouchControlsShown();
    /// After play resumes (retry, a checkpoint continue) with the pointer a panel freed, the first
    /// mouse motion over the level (not over the UI, no button held) locks and hides the pointer,
    /// and turns the camera in the same frame. Escape gives that up until play resumes again.
    void TakePointerOnMotion();

    /// Raised by SetAllChildrenActive: true when the on-screen controls are shown, false when
    /// hidden. Process-wide; subscribers join when active and leave when inactive.
    static Event<bool>& OnInputManagerOnOff();

    void OnCreate() override;
    void OnActivate() override;
    void OnFrame() override;

private:
    void RaiseFirstInput();
    /// The record field a button name sets, or nullptr (run is handled apart).
    bool* ButtonField(std::string_view buttonName) const;
    /// Fills mpos_delta while the free cursor drags from the right half; clears it when it ends.
    void UpdateMouseDrag(float halfWidth);
    /// The mouse's and the right stick's look for this frame, in look units.
    glm::vec2 MouseAndStickLook(float frameTime) const;
    /// Which of the record's buttons the gamepad holds now (in kKeyButtons order).
    std::array<bool, 8> PadHeld();

    /// Number of keyboard keys that set a record button.
    static constexpr std::size_t kKeyButtonCount = 8;
    bool warnedNoRecord_ = false;
    std::array<bool, kKeyButtonCount> keyHeld_{};  // the key buttons held at the last frame
    std::array<bool, kKeyButtonCount> padHeld_{};  // the same buttons held by the gamepad then
    bool padJumpTaken_ = false;                    // A went down on a panel and is still held
    bool mouseDragging_ = false;                   // the free cursor drags the view
    bool takePointerOnMotion_ = false;             // play resumed with the pointer freed by a panel
    bool touchScreenLooked_ = false;               // the start's touch-screen check is done
};

}  // namespace echo::game
