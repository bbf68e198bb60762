// A control held by a script keeps a pointer on the screen, as a finger or mouse would.

#include <gtest/gtest.h>

#include "platform/input/scripted_input.h"

namespace echo {
namespace {

TEST(ScriptedPointer, HoldsTheLeftButtonWhileAControlIsHeld) {
    auto script = ParseInputScript(
        "0.00 pointer down Canvas/Controls/Fwd\n"
        "0.10 pointer down Canvas/Controls/Jump\n"
        "0.20 pointer up Canvas/Controls/Jump\n"
        "0.30 pointer up Canvas/Controls/Fwd\n"
        "0.40 pointer up Canvas/Controls/Fwd\n",  // one up too many: ignored
        "run.input");
    ASSERT_TRUE(script) << script.error().message;
    ScriptedInput input(std::move(script.value()));
    int actions = 0;
    input.SetUiHandler([&](UiPointerAction, std::string_view) { ++actions; });
    InputState state;
    const double times[] = {0.0, 0.1, 0.2, 0.3, 0.4};
    const bool held[] = {true, true, true, false, false};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(times[k]);
        state.BeginFrame();
        input.Poll(times[k], state);
        EXPECT_EQ(state.GetMouseButton(MouseButton::Left), held[k]);
    }
    EXPECT_EQ(actions, 5);
}

}  // namespace
}  // namespace echo
