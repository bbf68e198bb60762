#include "game/input/input_manager.h"

#include "platform/input/input_system.h"
#include "platform/input/key.h"

namespace echo::game {

ECHO_REFLECT(InputManager, ECHO_FIELD(OnFirstInput), ECHO_FIELD(firstInput),
             ECHO_METHOD(ResetFirstInput), ECHO_METHOD(PointerDown))

namespace {
// The keyboard's direction buttons: A left, D right, W forward, S back, Q up, E down. Space (jump)
// and Left Shift (run) alone are not a first input.
constexpr Key kDirectionKeys[] = {Key::A, Key::D, Key::W, Key::S, Key::Q, Key::E};
}  // namespace

void InputManager::OnActivate() {
    firstInput = false;
}

void InputManager::ResetFirstInput() {
    firstInput = false;
}

void InputManager::PointerDown(std::string_view buttonName) {
    (void)buttonName;  // every on-screen button counts, whatever its name
    RaiseFirstInput();
}

void InputManager::OnFrame() {
    const InputState& input = Input(GetWorld());
    for (Key key : kDirectionKeys) {
        if (input.GetKey(key)) {
            RaiseFirstInput();
            return;
        }
    }
}

void InputManager::RaiseFirstInput() {
    if (firstInput)
        return;
    firstInput = true;
    OnFirstInput.Invoke();
}

}  // namespace echo::game
