#pragma once
// A monkey at the controls: every frame it may tap or click a control it can see, tap, click or
// drag anywhere, press and hold keys, type text, or plug in and work a gamepad. The same seed gives
// the same events in the same world.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/gamepad.h"
#include "platform/input/input_source.h"
#include "platform/input/input_state.h"
#include "platform/input/key.h"

namespace echo {
class World;
}

namespace echo::game {

/// How many of each kind of event the monkey made.
struct MonkeyCounts {
    std::uint64_t controlTaps = 0;  ///< taps and clicks aimed at a control it could see
    std::uint64_t taps = 0;         ///< taps and clicks anywhere
    std::uint64_t drags = 0;
    std::uint64_t keys = 0;
    std::uint64_t texts = 0;
    std::uint64_t padEvents = 0;
};

/// Random input for one world (main thread only). Releases what it holds when it is told to
/// (ReleaseAll) or when a held thing's time is up.
class MonkeyInput final : public InputSource {
public:
    /// Draws from a generator seeded with seed; looks for controls in world.
    MonkeyInput(std::uint32_t seed, World& world);

    /// Reports this frame's random events into state.
    void Poll(double gameTime, InputState& state) override;
    /// Forgets held keys, touches and buttons (a new session starts with nothing held).
    void ReleaseAll();
    /// The events made so far.
    const MonkeyCounts& Counts() const { return counts_; }

private:
    // Something held until a frame: a key, a mouse button, a pad button, or a touch being dragged.
    struct Held {
        enum Kind : std::uint8_t { HeldKey, HeldMouse, HeldPad, HeldTouch } kind = HeldKey;
        int code = 0;                 // key, button or touch id
        std::int64_t untilFrame = 0;  // let go in this frame
        glm::vec2 from{0.0f}, to{0.0f};
        std::int64_t startFrame = 0;
    };

    void Act(InputState& state);
    void TapControl(InputState& state);
    void TapAt(InputState& state, glm::vec2 at);
    void Drag(InputState& state);
    void PressKey(InputState& state);
    void TypeText(InputState& state);
    void Pad(InputState& state);
    void Advance(InputState& state);
    bool HoldsTouch(int id) const;
    float Uniform(float low, float high);
    int Pick(int count);
    glm::vec2 AnyPoint(const InputState& state);

    std::mt19937 random_;
    World* world_;
    std::int64_t frame_ = 0;
    int nextTouch_ = 0;
    std::vector<Held> held_;
    MonkeyCounts counts_;
};

}  // namespace echo::game
