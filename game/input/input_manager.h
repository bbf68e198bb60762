#pragma once
// The run's input. For now it detects the first input of a run: a held keyboard direction or an
// on-screen button press runs the OnFirstInput handlers once, until the first input is re-armed
// (the manager becomes active again, ResetFirstInput, or a retry clears firstInput).

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/reflect.h"

namespace echo::game {

class InputManager : public Component {
    ECHO_COMPONENT(InputManager)

    /// Runs once at the first input of a run: the calls set in the scene, then the handlers added
    /// by code (the level timer, the ghost recorder), in the order added.
    EventList OnFirstInput;
    /// True once the first input of this run has been raised.
    bool firstInput = false;

    /// Re-arms the first input: the next input raises it again.
    void ResetFirstInput();
    /// An on-screen button went down (any name); raises the first input.
    void PointerDown(std::string_view buttonName);

    void OnActivate() override;
    void OnFrame() override;

private:
    void RaiseFirstInput();
};

}  // namespace echo::game
