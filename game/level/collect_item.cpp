/*
 * Splits a pickup into an instant part and a timed part. The trigger handler picks a manager by
 * the item's own tag, counts the pickup there and raises animStart. The physics step waits for
 * that flag, then moves the item between the end points that OnCreate worked out and destroys the
 * object at the end.
 */
#include "game/level/collect_item.h"

#include <algorithm>

#include <glm/common.hpp>

#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/star_manager.h"
#include "game/shared/audio_manager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(CollectItem, ECHO_FIELD(targetPosition), ECHO_FIELD(targetScale), ECHO_FIELD(animationDuration),
             ECHO_FIELD(initialPosition), ECHO_FIELD(initialScale), ECHO_FIELD(elapsedTime), ECHO_FIELD(animStart),
             ECHO_FIELD(thisItemCollected))

namespace {

// The manager an item counts in; a level without one logs and counts nothing.
template <class Manager>
Manager* FindManager(const World& world, const char* what) {
    Manager* manager = world.Find<Manager>();
    if (!manager) LogWarning(std::string(what) + " not found for CollectItem");
    return manager;
}

}  // namespace

void CollectItem::OnCreate() {
    initialPosition = GetTransform().WorldPosition();
    initialScale = GetTransform().LocalScale();
    // The end points follow from where the item stands at creation and replace any values these
    // fields held before.
    targetPosition = initialPosition + glm::vec3(0.0f, 5.0f, 0.0f);
    targetScale = initialScale * 2.0f;
}

void CollectItem::OnTriggerEnter(Object& other) {
    if (thisItemCollected || !other.CompareTag("Player")) return;
    const Object& self = GetObject();
    World& world = GetWorld();
    if (self.CompareTag("yildiz")) {
        // Set before the lookup, so a level without the manager logs its warning once, not again
        // on a later touch.
        thisItemCollected = true;
        LogInfo("Yıldız Toplandı!");
        if (auto* stars = FindManager<StarManager>(world, "StarManager")) stars->CollectStar();
    } else if (self.CompareTag("kalp")) {
        thisItemCollected = true;
        LogInfo("Kalp Toplandı!");
        if (auto* hearts = FindManager<HeartManager>(world, "HeartManager")) hearts->CollectHeart();
    } else if (self.CompareTag("anahtar")) {
        thisItemCollected = true;
        LogInfo("Anahtar Toplandı!");
        if (auto* keys = FindManager<KeyManager>(world, "KeyManager")) keys->CollectKey();
    }
    // An item with another tag counts nothing but still rises and sounds, on every entry.
    animStart = true;
    if (AudioManager* audio = AudioManager::i.Get()) audio->SoundFx("collect");
}

void CollectItem::OnPhysicsStep() {
    if (!animStart) return;
    elapsedTime += static_cast<float>(GetWorld().FixedDeltaTime());
    // A zero (or negative) duration ends the animation at once.
    const float t = animationDuration > 0.0f ? std::clamp(elapsedTime / animationDuration, 0.0f, 1.0f) : 1.0f;
    // With a duration of 1 s, 0.5 s elapsed gives t = 0.5: 2.5 units up at 1.5 times the initial
    // scale. The end points are fixed in world space, so a moving parent does not carry the item
    // along.
    GetTransform().SetWorldPosition(glm::mix(initialPosition, targetPosition, t));
    GetTransform().SetLocalScale(glm::mix(initialScale, targetScale, t));
    if (t >= 1.0f) GetWorld().Destroy(&GetObject());
}

}  // namespace echo::game
