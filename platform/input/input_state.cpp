/*
 * Keeps each key, mouse button and pad button as one byte of flags, and each finger as a slot, for
 * one frame at a time. BeginFrame ages everything left from the previous frame, then the Set* and
 * *Touch calls record what the source reports, so BeginFrame has to come first or edges would pile
 * up across frames. Buttons of all three kinds share SetFlags and NextFrame, which together
 * stretch a tap over two frames; endNext does the same for touches. Readers see touches through
 * touches_, a copy that SyncTouches rebuilds after slots_ changes.
 */
#include "platform/input/input_state.h"

#include <algorithm>
#include <cmath>

namespace echo {

bool InputState::GetKey(std::string_view name) const {
    auto key = KeyFromName(name);
    // The test comes first so that an empty optional is never dereferenced; *key then picks the
    // Key overload.
    return key && GetKey(*key);
}

bool InputState::GetKeyDown(std::string_view name) const {
    auto key = KeyFromName(name);
    return key && GetKeyDown(*key);
}

bool InputState::GetKeyUp(std::string_view name) const {
    auto key = KeyFromName(name);
    return key && GetKeyUp(*key);
}

bool InputState::AnyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](std::uint8_t f) { return f & kHeld; });
}

bool InputState::AnyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](std::uint8_t f) { return f & kWentDown; });
}

// The pointer leads into touches_, which every SyncTouches refills, so use it before the next
// touch call or BeginFrame.
const Touch* InputState::FindTouch(int id) const {
    for (const Touch& touch : touches_) {
        if (touch.id == id) return &touch;
    }
    return nullptr;
}

// A tap within one frame runs 0, then 3 (held, went down), then 11 with kReleaseNext added;
// NextFrame turns that into 4 (went up) and one frame later into 0.
void InputState::SetFlags(std::uint8_t& flags, bool down) {
    if (down) {
        if (!(flags & kHeld)) {
            // Keeping kWentUp lets a key held from before, released and pressed again in one frame
            // show both edges: 1, then 4, then 7.
            flags = kHeld | kWentDown | (flags & kWentUp);
        } else {
            flags &= static_cast<std::uint8_t>(~kReleaseNext);  // down, up, down again in one frame
        }
        return;
    }
    if (!(flags & kHeld) || (flags & kReleaseNext)) return;
    if (flags & kWentDown) {
        // Pressed this frame: keep it held for this frame so the press is seen, release next frame.
        flags |= kReleaseNext;
    } else {
        // The press was seen in an earlier frame, so the release can show at once: 1 becomes 4.
        flags = static_cast<std::uint8_t>((flags & ~kHeld) | kWentUp);
    }
}

// Without a waiting release only kHeld survives: 3 becomes 1, and 4 becomes 0.
void InputState::NextFrame(std::uint8_t& flags) {
    if (flags & kReleaseNext) {
        flags = kWentUp;
    } else {
        flags &= kHeld;
    }
}

void InputState::BeginFrame() {
    typedText_.clear();
    mouseDelta_ = glm::vec2(0.0f);
    stickMoved_ = false;
    for (auto& flags : keys_) NextFrame(flags);
    for (auto& flags : buttons_) NextFrame(flags);
    for (auto& flags : padButtons_) NextFrame(flags);
    // Has to run before the loop below, which marks waiting touches Ended; erasing afterwards
    // would drop them before a reader saw that phase.
    std::erase_if(slots_, [](const TouchSlot& s) { return s.touch.phase == TouchPhase::Ended; });
    for (TouchSlot& slot : slots_) {
        // Taken before the position changes, so a held-over lift still reports its last bit of
        // travel as deltaPosition.
        slot.frameStart = slot.touch.position;
        if (slot.endNext) {
            slot.endNext = false;
            slot.touch.phase = TouchPhase::Ended;
            slot.touch.position = slot.endPosition;
        } else {
            slot.touch.phase = TouchPhase::Stationary;
        }
        slot.touch.deltaPosition = slot.touch.position - slot.frameStart;
    }
    SyncTouches();
}

void InputState::SetKey(Key key, bool down) {
    // Count equals the array's size, so using it as an index would reach one past the end.
    if (key == Key::Count) return;
    SetFlags(keys_[static_cast<std::size_t>(key)], down);
}

void InputState::SetMouseButton(MouseButton button, bool down) {
    if (button == MouseButton::Count) return;
    SetFlags(buttons_[static_cast<std::size_t>(button)], down);
}

bool InputState::AnyPadInput(float deadZone) const {
    if (std::any_of(padButtons_.begin(), padButtons_.end(), [](std::uint8_t f) { return f & kHeld; })) return true;
    return ApplyDeadZone(leftStick_, deadZone) != glm::vec2(0.0f) ||
           ApplyDeadZone(rightStick_, deadZone) != glm::vec2(0.0f);
}

bool InputState::PadUsedThisFrame() const {
    if (stickMoved_) return true;
    return std::any_of(padButtons_.begin(), padButtons_.end(), [](std::uint8_t f) { return f & kWentDown; });
}

void InputState::SetPadConnected(bool connected) {
    padConnected_ = connected;
    if (connected) return;
    // Going through SetPadButton gives held buttons their up edge. The sticks are zeroed directly,
    // so this doesn't set stickMoved_.
    for (std::size_t i = 0; i < kPadButtonCount; ++i) SetPadButton(static_cast<PadButton>(i), false);
    leftStick_ = rightStick_ = glm::vec2(0.0f);
}

void InputState::SetPadButton(PadButton button, bool down) {
    if (button == PadButton::Count) return;
    SetFlags(padButtons_[static_cast<std::size_t>(button)], down);
}

void InputState::SetPadStick(PadStick stick, glm::vec2 position) {
    // NaN needs its own test because std::clamp would hand it back unchanged.
    auto axis = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); };
    const glm::vec2 value(axis(position.x), axis(position.y));
    glm::vec2& held = stick == PadStick::Left ? leftStick_ : rightStick_;
    // A resting stick's jitter is no use of the pad: only travel past the dead zone counts.
    const bool outside = ApplyDeadZone(value, kPadDeadZone) != glm::vec2(0.0f);
    // Reads the old position, so it must come before held is overwritten. It makes a stick's
    // return to rest count as movement too.
    const bool wasOutside = ApplyDeadZone(held, kPadDeadZone) != glm::vec2(0.0f);
    if (held != value && (outside || wasOutside)) stickMoved_ = true;
    held = value;
}

bool InputState::BeginTouch(int id, glm::vec2 position) {
    auto it = std::find_if(slots_.begin(), slots_.end(), [id](const TouchSlot& s) { return s.touch.id == id; });
    if (it != slots_.end()) {
        if (it->touch.phase != TouchPhase::Ended) return false;
        slots_.erase(it);  // the id was lifted earlier this frame and is reused at once
    }
    TouchSlot slot;
    slot.touch = Touch{id, position, TouchPhase::Began, glm::vec2(0.0f)};
    slot.frameStart = position;
    slots_.push_back(slot);
    SyncTouches();
    return true;
}

bool InputState::MoveTouch(int id, glm::vec2 position) {
    for (TouchSlot& slot : slots_) {
        if (slot.touch.id != id) continue;
        if (slot.touch.phase == TouchPhase::Ended || slot.endNext) return false;
        slot.touch.position = position;
        slot.touch.deltaPosition = position - slot.frameStart;
        // A touch that moves in its first frame stays Began, so its start isn't hidden; position
        // and delta still update.
        if (slot.touch.phase != TouchPhase::Began) slot.touch.phase = TouchPhase::Moved;
        SyncTouches();
        return true;
    }
    return false;
}

bool InputState::EndTouch(int id, glm::vec2 position) {
    for (TouchSlot& slot : slots_) {
        if (slot.touch.id != id) continue;
        if (slot.touch.phase == TouchPhase::Ended || slot.endNext) return false;
        if (slot.touch.phase == TouchPhase::Began) {
            // The visible position stays put for now. A touch begun at (10, 10) and lifted at (13,
            // 10) shows Began at (10, 10), then Ended at (13, 10) with delta (3, 0).
            slot.endNext = true;
            slot.endPosition = position;
        } else {
            slot.touch.phase = TouchPhase::Ended;
            slot.touch.position = position;
            slot.touch.deltaPosition = position - slot.frameStart;
        }
        SyncTouches();
        return true;
    }
    return false;
}

// Uses the ordinary setters, so something pressed this very frame is let go in the next one.
// EndTouch edits slots in place, which keeps the loop over slots_ valid.
void InputState::ReleaseAll() {
    for (std::size_t i = 0; i < kKeyCount; ++i) SetKey(static_cast<Key>(i), false);
    for (std::size_t i = 0; i < buttons_.size(); ++i) SetMouseButton(static_cast<MouseButton>(i), false);
    for (std::size_t i = 0; i < kPadButtonCount; ++i) SetPadButton(static_cast<PadButton>(i), false);
    leftStick_ = rightStick_ = glm::vec2(0.0f);
    for (TouchSlot& slot : slots_) {
        if (slot.touch.phase != TouchPhase::Ended && !slot.endNext) EndTouch(slot.touch.id, slot.touch.position);
    }
}

void InputState::SyncTouches() {
    touches_.clear();
    for (const TouchSlot& slot : slots_) touches_.push_back(slot.touch);
}

}  // namespace echo
