/*
 * Links worlds to input systems through one process-wide list of pairs, in which Input(world)
 * looks up the state by the world's address. Attach and Detach update that list, the world's
 * poller and world_ together.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace echo {
namespace {

// Which system each world reads; a handful of worlds at most (tests make several in turn).
std::vector<std::pair<const World*, InputSystem*>>& Attached() {
    static std::vector<std::pair<const World*, InputSystem*>> attached;
    return attached;
}

}  // namespace

InputSystem::~InputSystem() {
    Detach();
}

void InputSystem::Attach(World& world) {
    Detach();
    auto& attached = Attached();
    std::erase_if(attached, [&](const auto& entry) { return entry.first == &world; });
    attached.emplace_back(&world, this);
    world.SetInputPoller(this);
    world_ = &world;
}

void InputSystem::Detach() {
    if (!world_) return;
    auto& attached = Attached();
    std::erase_if(attached, [&](const auto& entry) { return entry.second == this; });
    world_->SetInputPoller(nullptr);
    world_ = nullptr;
}

void InputSystem::PollInput(World& world) {
    // Runs even without a source, so old edges and ended touches still expire.
    state_.BeginFrame();
    if (source_) source_->Poll(world.GameTime(), state_);
}

InputSystem* InputSystem::Of(const World& world) {
    for (const auto& [w, system] : Attached()) {
        if (w == &world) return system;
    }
    return nullptr;
}

const InputState& Input(const World& world) {
    // One shared, never written state gives callers a valid reference without a null check.
    static const InputState empty;
    const InputSystem* system = InputSystem::Of(world);
    return system ? system->State() : empty;
}

}  // namespace echo
