#pragma once
// Input scripts: the headless runner's recorded player input, one event per line.
//
// Format (see also platform/input/SCRIPT_FORMAT.md):
//
//   # time in seconds of game time, then the event
//   0.50 key down W
//   1.20 key up W
//   2.00 touch begin 1 640 360      # touch id, x, y in pixels
//   2.10 touch move 1 700 360
//   2.20 touch end 1 700 360
//   2.50 mouse move 100 200         # x, y in pixels
//   2.55 mouse motion 40 -5         # moved by dx, dy pixels (the cursor locked in place)
//   2.60 mouse down Left            # Left, Right or Middle
//   2.70 mouse up Left
//   3.00 press Canvas/DeathPanel/RetryButton   # a UI button by object path (down + up + click)
//   3.50 pointer down Canvas/Controls/Jump     # press and hold an on-screen control
//   3.80 pointer up Canvas/Controls/Jump
//   4.00 pad connect                # a gamepad is plugged in (pad disconnect: pulled out)
//   4.10 pad stick Left 0 1         # a stick (Left, Right) to x, y in -1..1, y up
//   4.20 pad down A                 # a gamepad button down / up
//   4.30 pad up A
//
// - Words are separated by spaces or tabs. "#" starts a comment that runs to the end of the line;
//   blank and comment-only lines are ignored. Lines may end in "\r\n".
// - The time is a plain decimal number of seconds of game time, >= 0; times never go down from one
//   event to the next (equal times keep their file order).
// - An event at time t is applied in the first frame whose game time is >= t (1 microsecond of
//   slack absorbs rounding in the summed frame steps). Several events due in one frame are
//   applied in file order.
// - Key names: "A".."Z", "0".."9", "Up", "Down", "Left", "Right", "Space", "Return", "Escape",
//   "Backspace", "Tab", "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
//   "RightAlt", "F1".."F12" (case matters).
// - Touch ids are integers >= 0; a touch must begin before it moves or ends, and cannot begin
//   again while it is down. Coordinates are pixels (decimals allowed), origin top-left, y down.
// - "press" and "pointer down/up" name a UI object by its path in the scene ("A/B/C"); the path
//   is the rest of the line (it may hold spaces, not "#"). The input system does not look the path
//   up itself: it hands it to the runner, which finds the button (and logs when it cannot).
// - Any bad line fails the whole file with "file:line: reason".

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/base/result.h"
#include "platform/input/input_state.h"
#include "platform/input/key.h"

namespace echo {

/// What one script line does.
enum class ScriptEventKind : std::uint8_t {
    KeyDown,
    KeyUp,
    TouchBegin,
    TouchMove,
    TouchEnd,
    MouseMove,
    MouseMotion,
    MouseDown,
    MouseUp,
    PadConnect,
    PadDisconnect,
    PadDown,
    PadUp,
    PadStickMove,
    Press,        ///< a UI button by path: pointer down, up and click
    PointerDown,  ///< pointer down on a UI object by path, held
    PointerUp,    ///< pointer up on a UI object by path
};

/// One parsed script line.
struct ScriptEvent {
    double time = 0.0;  ///< seconds of game time
    ScriptEventKind kind = ScriptEventKind::KeyDown;
    Key key = Key::A;                        ///< KeyDown / KeyUp
    MouseButton button = MouseButton::Left;  ///< MouseDown / MouseUp
    PadButton padButton = PadButton::A;      ///< PadDown / PadUp
    PadStick stick = PadStick::Left;         ///< PadStickMove
    int touchId = 0;                         ///< Touch*
    glm::vec2 position{0.0f};                ///< Touch*, MouseMove: pixels; MouseMotion: pixels moved;
                                             ///< PadStickMove: stick x, y (-1..1, y up)
    std::string path;                        ///< Press / Pointer*: UI object path
    int line = 0;                            ///< line number in the file, from 1
};

/// A parsed script: events in time order.
struct InputScript {
    std::string fileName;  ///< as given to the parser, for messages
    std::vector<ScriptEvent> events;
};

/// Parses script text; fileName is used only in error messages ("file:line: reason").
Result<InputScript> ParseInputScript(std::string_view text, std::string_view fileName);
/// Reads and parses a script file; a missing or unreadable file is an error naming the path.
Result<InputScript> LoadInputScript(const std::string& path);

}  // namespace echo
