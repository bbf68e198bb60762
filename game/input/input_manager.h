#pragma once
// The run's input, once per frame: the look drag from a finger on the right half of the screen,
// the keyboard, the direction sum and a release check, written into the InputData record on the
// same object. The on-screen controls (the manager's direct children) call PointerDown/PointerUp
// with their button names. The first on-screen press or held keyboard direction of a run raises
// OnFirstInput once, until the first input is re-armed.

#include <array>
#include <cstddef>
#include <string_view>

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
    /// Mouse-drag movement, the fallback of t_delta; only ResetVars writes it.
    glm::vec2 mpos_delta{0.0f};
    /// The look computation of the current frame: the drag in pixels, as screen fractions, in
    /// inches, times 20.
    glm::vec2 dtl1{0.0f}, dtl2{0.0f}, dtl3{0.0f}, dtl4{0.0f};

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
    /// OnInputManagerOnOff with isActive when it has subscribers.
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

    /// Look from touches: the last right-half touch's movement (half width counts as right),
    /// scaled to the screen and the frame time into look_x / look_y.
    void UpdateControls();
    /// Keys of this frame: presses, then releases; a held direction locks and hides the cursor and
    /// raises the first input; Escape frees and shows the cursor.
    void KeyboardSupport();
    /// direction = the sum of the held direction buttons' unit vectors.
    void CalculateDirection();
    /// With no touch on the screen and no key or mouse button held, clears all eight buttons
    /// (releases that were never reported).
    void CheckTouchCount();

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

    /// Number of keyboard keys that set a record button.
    static constexpr std::size_t kKeyButtonCount = 8;
    bool warnedNoRecord_ = false;
    std::array<bool, kKeyButtonCount> keyHeld_{};  // the key buttons held at the last frame
};

}  // namespace echo::game
