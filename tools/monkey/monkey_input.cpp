/*
 * Turns a seeded random generator into input events for one world, a frame at a time. Each poll
 * first moves or releases what is already held, then sometimes starts one new action picked by
 * weight. Presses and touches go into a shared list with the frame they end in, and later polls
 * finish them from that list. Every choice draws from the one generator, so adding, removing or
 * reordering a draw changes all later events of a seed.
 */
#include "tools/monkey/monkey_input.h"

#include <algorithm>
#include <array>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_layout.h"

namespace echo::game {
namespace {

// The keys a player of this game reaches for, and a few others.
constexpr std::array kKeys = {Key::W,         Key::A,      Key::S,      Key::D,         Key::Space,
                              Key::LeftShift, Key::Escape, Key::Return, Key::Backspace, Key::Tab,
                              Key::Up,        Key::Down,   Key::Left,   Key::Right,     Key::E,
                              Key::Q,         Key::R,      Key::F11,    Key::Digit1,    Key::LeftControl};

constexpr std::array kPadButtons = {PadButton::A,
                                    PadButton::B,
                                    PadButton::X,
                                    PadButton::Y,
                                    PadButton::Start,
                                    PadButton::Back,
                                    PadButton::DpadUp,
                                    PadButton::DpadDown,
                                    PadButton::DpadLeft,
                                    PadButton::DpadRight,
                                    PadButton::LeftShoulder,
                                    PadButton::RightShoulder};

// Typed texts: plain, long, Turkish letters, emoji, control characters and broken UTF-8.
constexpr std::array kTexts = {"a",    "Ghost",      "Çağrı Şimşek ığüö", "👻🏃",
                               "\t\n", "\x80\xff",   "\xe2\x82",          "0123456789012345678901234567890123456789",
                               " ",    "%s%n{}\"'\\"};

// Decides which laid-out nodes TapControl may aim at; an object with none of these three
// components can still be hit by a random tap.
bool TakesTaps(const Object& object) {
    return object.GetComponent<Button>() || object.GetComponent<Toggle>() || object.GetComponent<InputField>();
}

}  // namespace

MonkeyInput::MonkeyInput(std::uint32_t seed, World& world) : random_(seed), world_(&world) {}

float MonkeyInput::Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
}

// The distribution includes both ends, hence count - 1: Pick(4) gives 0 to 3. count must be at
// least 1, which is why TapControl checks for an empty list first.
int MonkeyInput::Pick(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random_);
}

// Braces evaluate left to right, so x is always drawn before y and a seed keeps its points.
glm::vec2 MonkeyInput::AnyPoint(const InputState& state) {
    const glm::ivec2 size = state.ScreenSize();
    return {Uniform(0.0f, static_cast<float>(size.x) - 1.0f), Uniform(0.0f, static_cast<float>(size.y) - 1.0f)};
}

void MonkeyInput::Poll(double, InputState& state) {
    ++frame_;
    // Runs before Act so that a key or touch id whose time is up is free again for this frame's
    // action. New holds end at frame_ + 1 or later, so each one lasts until at least the next
    // poll.
    Advance(state);
    // About one new action every fourth frame: fast for a person, slow enough for screens to react.
    if (Pick(4) == 0) Act(state);
}

void MonkeyInput::Act(InputState& state) {
    // The bounds are cumulative, so each share is the gap to the one before: 35% control taps, 12%
    // taps anywhere, 10% drags, 23% keys, 5% text, 10% gamepad and 5% mouse motion.
    const int roll = Pick(100);
    if (roll < 35) {
        TapControl(state);
    } else if (roll < 47) {
        TapAt(state, AnyPoint(state));
        ++counts_.taps;
    } else if (roll < 57) {
        Drag(state);
    } else if (roll < 80) {
        PressKey(state);
    } else if (roll < 85) {
        TypeText(state);
    } else if (roll < 95) {
        Pad(state);
    } else {
        state.AddMouseMotion({Uniform(-80.0f, 80.0f), Uniform(-40.0f, 40.0f)});
    }
}

void MonkeyInput::TapControl(InputState& state) {
    // A control it can see: laid out now and on top at its centre (not under a dialog).
    const glm::ivec2 size = state.ScreenSize();
    UiLayout layout;
    // Laid out afresh on each call, as the controls may have changed since the last tap.
    LayoutUi(*world_, size.x, size.y, layout);
    std::vector<glm::vec2> targets;
    for (const UiNode& node : layout.nodes) {
        if (!node.object || !TakesTaps(*node.object)) continue;
        const glm::vec2 centre{node.rect.x + node.rect.w * 0.5f, node.rect.y + node.rect.h * 0.5f};
        if (HitTestUi(layout, centre) == node.object) targets.push_back(centre);
    }
    // With no control in sight the tap lands anywhere and counts under taps, not controlTaps.
    if (targets.empty()) {
        TapAt(state, AnyPoint(state));
        ++counts_.taps;
        return;
    }
    TapAt(state, targets[static_cast<std::size_t>(Pick(static_cast<int>(targets.size())))]);
    ++counts_.controlTaps;
}

void MonkeyInput::TapAt(InputState& state, glm::vec2 at) {
    // Held for 1 to 6 frames: a tap in frame 100 ends in one of frames 101 to 106.
    const std::int64_t until = frame_ + 1 + Pick(6);
    if (Pick(2) == 0) {
        // Touch ids cycle through 0 to 3 and are shared with Drag, so up to four touches can
        // overlap. An id still held is skipped, but nextTouch_ has moved on and the next try uses
        // another id.
        const int id = nextTouch_++ % 4;
        if (HoldsTouch(id) || !state.BeginTouch(id, at)) return;
        // from and to are the same point, so Advance keeps the touch still until it ends.
        held_.push_back({Held::HeldTouch, id, until, at, at, frame_});
        return;
    }
    const auto button = static_cast<MouseButton>(Pick(10) == 0 ? 1 : 0);
    // Checked before the position is set, so a button that is already down neither moves the
    // pointer nor gets a second release entry.
    if (state.GetMouseButton(button)) return;
    state.SetMousePosition(at);
    state.SetMouseButton(button, true);
    held_.push_back({Held::HeldMouse, static_cast<int>(button), until, at, at, frame_});
}

void MonkeyInput::Drag(InputState& state) {
    const int id = nextTouch_++ % 4;
    const glm::vec2 from = AnyPoint(state);
    if (HoldsTouch(id) || !state.BeginTouch(id, from)) return;
    // Lasts 5 to 64 frames; Advance slides the touch in a straight line from the start point to a
    // second random one.
    held_.push_back({Held::HeldTouch, id, frame_ + 5 + Pick(60), from, AnyPoint(state), frame_});
    ++counts_.drags;
}

void MonkeyInput::PressKey(InputState& state) {
    const Key key = kKeys[static_cast<std::size_t>(Pick(static_cast<int>(kKeys.size())))];
    // A key already down is left alone, so it has one entry in held_ and one release. Three
    // presses in four last 1 to 10 frames, the others 1 to 120.
    if (state.GetKey(key)) return;
    state.SetKey(key, true);
    // Mostly short presses, sometimes a long hold (running along).
    held_.push_back(
        {Held::HeldKey, static_cast<int>(key), frame_ + 1 + (Pick(4) == 0 ? Pick(120) : Pick(10)), {}, {}, frame_});
    ++counts_.keys;
}

void MonkeyInput::TypeText(InputState& state) {
    state.AddTypedText(kTexts[static_cast<std::size_t>(Pick(static_cast<int>(kTexts.size())))]);
    ++counts_.texts;
}

void MonkeyInput::Pad(InputState& state) {
    ++counts_.padEvents;
    const int roll = Pick(20);
    // Of 20 rolls, 1 plugs the pad in or out, 7 move a stick and 12 press a button.
    if (roll == 0) {
        state.SetPadConnected(!state.PadConnected());
    } else if (roll < 8) {
        const PadStick stick = Pick(2) == 0 ? PadStick::Left : PadStick::Right;
        // Sticks have no entry in held_, so Advance never recentres them; the one-in-three zero
        // does that, and until another stick roll nothing here changes the value.
        state.SetPadStick(stick, Pick(3) == 0 ? glm::vec2(0.0f) : glm::vec2(Uniform(-1, 1), Uniform(-1, 1)));
    } else {
        const PadButton button = kPadButtons[static_cast<std::size_t>(Pick(static_cast<int>(kPadButtons.size())))];
        if (state.GetPadButton(button)) return;
        state.SetPadButton(button, true);
        held_.push_back({Held::HeldPad, static_cast<int>(button), frame_ + 1 + Pick(20), {}, {}, frame_});
    }
}

bool MonkeyInput::HoldsTouch(int id) const {
    return std::any_of(held_.begin(), held_.end(),
                       [&](const Held& h) { return h.kind == Held::HeldTouch && h.code == id; });
}

void MonkeyInput::Advance(InputState& state) {
    for (Held& h : held_) {
        const bool done = frame_ >= h.untilFrame;
        switch (h.kind) {
            case Held::HeldKey:
                if (done) state.SetKey(static_cast<Key>(h.code), false);
                break;
            case Held::HeldMouse:
                if (done) state.SetMouseButton(static_cast<MouseButton>(h.code), false);
                break;
            case Held::HeldPad:
                if (done) state.SetPadButton(static_cast<PadButton>(h.code), false);
                break;
            case Held::HeldTouch: {
                // At least 1, so the division below is always defined. A drag from frame 100 to
                // 110 has t = 0.5 in frame 105 and reaches its end point as it is released in
                // frame 110.
                const float span = static_cast<float>(std::max<std::int64_t>(1, h.untilFrame - h.startFrame));
                const float t = std::min(1.0f, static_cast<float>(frame_ - h.startFrame) / span);
                const glm::vec2 at = h.from + (h.to - h.from) * t;
                if (done) {
                    state.EndTouch(h.code, at);
                } else {
                    state.MoveTouch(h.code, at);
                }
                break;
            }
        }
    }
    // Uses the same test as done above, so exactly the entries just released are dropped, and only
    // after the loop has finished walking held_.
    std::erase_if(held_, [&](const Held& h) { return frame_ >= h.untilFrame; });
}

void MonkeyInput::ReleaseAll() {
    // Only the list is emptied: no release events are sent, and the generator, frame count, next
    // touch id and event counts carry on.
    held_.clear();
}

}  // namespace echo::game
