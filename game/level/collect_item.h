#pragma once
// A collectable item (tag "yildiz" star, "kalp" heart or "anahtar" key) with a trigger volume.
// The player's touch counts it once in its manager, plays "collect", and lifts and grows the item
// over animationDuration seconds until it vanishes.

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class CollectItem : public Component {
    ECHO_COMPONENT(CollectItem)

    /// End point of the collect animation: initialPosition + 5 units straight up.
    glm::vec3 targetPosition{0.0f};
    /// End scale: twice initialScale.
    glm::vec3 targetScale{1.0f};
    /// Length of the collect animation in seconds (0: gone in the first step).
    float animationDuration = 1.0f;
    /// World position when the item first became active.
    glm::vec3 initialPosition{0.0f};
    /// Local scale when the item first became active.
    glm::vec3 initialScale{1.0f};
    /// Seconds of the animation played so far.
    float elapsedTime = 0.0f;
    /// The collect animation is running.
    bool animStart = false;
    /// The item was counted; it never counts again.
    bool thisItemCollected = false;

    void OnCreate() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(Object& other) override;
};

}  // namespace echo::game
