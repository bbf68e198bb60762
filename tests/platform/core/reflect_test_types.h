#pragma once
// Components and records shared by the reflection, event-list, scene-file and template tests.
// Their reflection is defined in reflect_test.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::test {

enum class Mode { Walk, Swim = 5, Fly };
ECHO_ENUM(Mode, Walk, Swim, Fly)

/// An asset type loaded by name through the asset resolver.
struct Clip {
    std::string file;
};

/// A plain record used in a list field.
struct Sound {
    std::string soundName;
    float soundVolume = 1.0f;
    bool soundLoop = false;
    Ref<Object> owner;
};
ECHO_STRUCT(Sound, ECHO_FIELD(soundName), ECHO_FIELD(soundVolume), ECHO_FIELD(soundLoop), ECHO_FIELD(owner))

/// Counts calls; its OnCreate records what its reference field saw at that moment.
class ReflCounter : public Component {
    ECHO_COMPONENT(ReflCounter)
    int count = 0;
    Ref<Object> peer;
    bool peerSetAtCreate = false;
    int createCalls = 0;
    /// OnCreate calls of every ReflCounter so far (to see that a failed load ran no hooks).
    inline static int totalCreates = 0;

    void Increment() { ++count; }
    void OnCreate() override {
        ++createCalls;
        ++totalCreates;
        peerSetAtCreate = static_cast<bool>(peer);
    }
};

/// One field of every kind the codecs know, and methods with each argument kind.
class ReflProbe : public Component {
    ECHO_COMPONENT(ReflProbe)
    bool flag = false;
    std::int32_t count = 0;
    std::int64_t big = 0;
    std::uint8_t small = 0;
    float speed = 0.0f;
    double precise = 0.0;
    std::string label;
    glm::vec2 size{0.0f};
    glm::vec3 pos{0.0f};
    glm::vec4 corner{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    Color tint;
    Mode mode = Mode::Walk;
    Ref<Object> target;
    Ref<ReflCounter> counter;
    Ref<Component> anyComponent;
    std::vector<int> numbers;
    std::vector<Sound> sounds;
    std::vector<Ref<Object>> targets;
    EventList onHit;
    std::shared_ptr<Clip> clip;

    // Not reflected: template copies leave it at its default.
    int scratch = 0;

    std::vector<std::string> calls;
    void Hit() { calls.push_back("Hit"); }
    void SetLabel(const std::string& text) { calls.push_back("SetLabel:" + text); }
    void Add(int n) { calls.push_back("Add:" + std::to_string(n)); }
    void Scale(float f) { calls.push_back("Scale:" + std::to_string(f)); }
    void Toggle(bool b) { calls.push_back(b ? "Toggle:1" : "Toggle:0"); }
    void Pick(Object* o);
    void OnFrame() override {}
};

/// A component that overrides no hook and has no fields.
class ReflPlain : public Component {
    ECHO_COMPONENT(ReflPlain)
};

}  // namespace echo::test
