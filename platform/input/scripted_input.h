#pragma once
// Plays an input script into the frame's input: the headless runner's player.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/input/input_script.h"
#include "platform/input/input_source.h"

namespace echo {

/// UI actions a script asks for, handed to the runner (which resolves the path to a button).
enum class UiPointerAction : std::uint8_t {
    Press,  ///< pointer down, up and click on the object
    Down,   ///< pointer down on the object, held until Up
    Up,     ///< pointer up on the object
};

/// Receives a script's UI actions by object path, at the input poll of the frame they are due in.
using UiPointerHandler = std::function<void(UiPointerAction action, std::string_view path)>;

/// An InputSource that applies a parsed script's events as their times come (see input_script.h).
/// While a "pointer down" control is held the left mouse button reads as held, as it would under
/// the pointer holding it; it lifts with the last "pointer up".
class ScriptedInput final : public InputSource {
public:
    /// Plays script from its first event. UI actions go to the handler set with SetUiHandler; with
    /// none set they are logged as warnings and dropped.
    explicit ScriptedInput(InputScript script);

    /// Sets who carries out "press" and "pointer" events.
    void SetUiHandler(UiPointerHandler handler) { uiHandler_ = std::move(handler); }

    /// Applies every event due by gameTime (time <= gameTime + 1 microsecond), in file order.
    void Poll(double gameTime, InputState& state) override;

    /// True once every event has been applied.
    bool Finished() const { return next_ >= script_.events.size(); }
    /// Game time of the last event (0 for an empty script): a runner plays at least until then.
    double EndTime() const;
    /// Number of events applied so far.
    std::size_t Applied() const { return next_; }

private:
    void Apply(const ScriptEvent& event, InputState& state);

    InputScript script_;
    std::size_t next_ = 0;
    UiPointerHandler uiHandler_;
    int heldPointers_ = 0;  // controls held by "pointer down" and not yet let go
};

}  // namespace echo
