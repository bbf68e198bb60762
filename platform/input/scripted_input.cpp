/*
 * Replays a parsed script against game time. Each Poll moves next_ forward over the events that
 * have come due, and Apply turns each into a call on InputState or on the UI handler. next_ only
 * grows, so a script plays once, and events must be in time order because Poll stops at the first
 * one still ahead.
 */
#include "platform/input/scripted_input.h"

#include <string>

#include "platform/base/log.h"

namespace echo {
namespace {
// Summed frame steps drift by far less than this; an event exactly on a frame's time stays in it.
constexpr double kTimeSlack = 1e-6;
}  // namespace

ScriptedInput::ScriptedInput(InputScript script) : script_(std::move(script)) {}

double ScriptedInput::EndTime() const {
    return script_.events.empty() ? 0.0 : script_.events.back().time;
}

void ScriptedInput::Poll(double gameTime, InputState& state) {
    // One frame may take several events, or none. With the slack, an event at 0.5 still lands in a
    // frame whose summed time came out as 0.4999999.
    while (next_ < script_.events.size() && script_.events[next_].time <= gameTime + kTimeSlack) {
        // Advance first: a UI handler may poll nothing, but must never see the same event twice.
        const ScriptEvent& event = script_.events[next_++];
        Apply(event, state);
    }
}

void ScriptedInput::Apply(const ScriptEvent& event, InputState& state) {
    auto ui = [&](UiPointerAction action) {
        if (uiHandler_) {
            uiHandler_(action, event.path);
        } else {
            // Names the script's file and line so its writer can find the event; playback goes on.
            LogWarning(script_.fileName + ":" + std::to_string(event.line) + ": no UI handler for " + event.path);
        }
    };
    switch (event.kind) {
        case ScriptEventKind::KeyDown:
            state.SetKey(event.key, true);
            break;
        case ScriptEventKind::KeyUp:
            state.SetKey(event.key, false);
            break;
        case ScriptEventKind::TouchBegin:
            state.BeginTouch(event.touchId, event.position);
            break;
        case ScriptEventKind::TouchMove:
            state.MoveTouch(event.touchId, event.position);
            break;
        case ScriptEventKind::TouchEnd:
            state.EndTouch(event.touchId, event.position);
            break;
        case ScriptEventKind::MouseMove:
            // As a device reports it: the new place, and the way there as this frame's motion.
            state.AddMouseMotion(event.position - state.MousePosition());
            // Must follow the motion line, which subtracts the old position: going from (100, 50)
            // to (130, 50) adds (30, 0).
            state.SetMousePosition(event.position);
            break;
        case ScriptEventKind::MouseMotion:
            // Here position holds a movement, not a place, and the mouse position stays as it was.
            state.AddMouseMotion(event.position);
            break;
        case ScriptEventKind::PadConnect:
            state.SetPadConnected(true);
            break;
        case ScriptEventKind::PadDisconnect:
            state.SetPadConnected(false);
            break;
        case ScriptEventKind::PadDown:
            state.SetPadButton(event.padButton, true);
            break;
        case ScriptEventKind::PadUp:
            state.SetPadButton(event.padButton, false);
            break;
        case ScriptEventKind::PadStickMove:
            state.SetPadStick(event.stick, event.position);
            break;
        case ScriptEventKind::MouseDown:
            state.SetMouseButton(event.button, true);
            break;
        case ScriptEventKind::MouseUp:
            state.SetMouseButton(event.button, false);
            break;
        case ScriptEventKind::Press:
            ui(UiPointerAction::Press);
            break;
        case ScriptEventKind::PointerDown:
            // Only the first held control presses the button. With two held the count goes 1, 2,
            // then 1, 0 on release, and the button lifts at 0.
            if (heldPointers_++ == 0) state.SetMouseButton(MouseButton::Left, true);
            ui(UiPointerAction::Down);
            break;
        case ScriptEventKind::PointerUp:
            // The first test keeps an unmatched PointerUp from taking the count below zero; the
            // handler is told of it either way.
            if (heldPointers_ > 0 && --heldPointers_ == 0) state.SetMouseButton(MouseButton::Left, false);
            ui(UiPointerAction::Up);
            break;
    }
}

}  // namespace echo
