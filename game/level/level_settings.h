#pragma once
// The level's own settings and layout, one per level scene: the target time, the death height,
// the start object, and where the stars, hearts, keys and gates stood when the level was loaded,
// so a retry can put every one of them back as a fresh copy. Its presence marks a playable level.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class LevelSettings : public Component {
    ECHO_COMPONENT(LevelSettings)

    /// The run time to beat for the time star, in the short time text form "mm:ss.fff".
    std::string targetTime = "00:00.000";
    /// Death height in world units: below it the player dies or spends a heart.
    float ypos_die = -30.0f;
    /// The object named "PlayerStart", found when first active: the start of every run.
    Ref<Object> playerStart;
    /// What a retry spawns for each kind (templates).
    Ref<Object> starTemplate;
    Ref<Object> heartTemplate;
    Ref<Object> keyTemplate;
    Ref<Object> gateTemplate;
    /// The objects of each kind found last ("yildiz", "kalp", "anahtar", "kapi").
    std::vector<Ref<Object>> stars;
    std::vector<Ref<Object>> hearts;
    std::vector<Ref<Object>> keys;
    std::vector<Ref<Object>> gates;
    /// Their world positions when found, index-aligned with the object arrays.
    std::vector<glm::vec3> starPositions;
    std::vector<glm::vec3> heartPositions;
    std::vector<glm::vec3> keyPositions;
    std::vector<glm::vec3> gatePositions;

    /// Destroys the recorded stars, spawns a fresh starTemplate copy at every recorded position
    /// (with the template's rotation), empties both arrays and records the copies 0.2 s later.
    void RespawnStars();
    /// As RespawnStars, for hearts.
    void RespawnHearts();
    /// As RespawnStars, for keys.
    void RespawnKeys();
    /// As RespawnStars, for gates.
    void RespawnGates();

    /// Finds "PlayerStart" and records the layout.
    void OnStart() override;

private:
    // Records the active objects of one tag and their world positions.
    void FindStars();
    void FindHearts();
    void FindKeys();
    void FindGates();
    void FindKind(const char* tag, std::vector<Ref<Object>>& objects, std::vector<glm::vec3>& positions);
    // Destroys the recorded objects of one kind and spawns fresh copies at the recorded positions.
    void RespawnKind(const Ref<Object>& templ, std::vector<Ref<Object>>& objects, std::vector<glm::vec3>& positions,
                     const char* kind);
};

}  // namespace echo::game
