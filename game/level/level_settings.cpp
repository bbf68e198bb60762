/*
 * Records where the stars, hearts, keys and gates stand and rebuilds them from templates for a new
 * attempt. OnStart takes the first record; each Respawn method then replaces one kind and
 * schedules its Find method, which records the copies for the attempt after that. The object and
 * position vectors of a kind are filled together and emptied together, so equal indices mean the
 * same object.
 */
#include "game/level/level_settings.h"

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(LevelSettings, ECHO_FIELD(targetTime), ECHO_FIELD(ypos_die), ECHO_FIELD(playerStart),
             ECHO_FIELD(starTemplate), ECHO_FIELD(heartTemplate), ECHO_FIELD(keyTemplate), ECHO_FIELD(gateTemplate),
             ECHO_FIELD(stars), ECHO_FIELD(hearts), ECHO_FIELD(keys), ECHO_FIELD(gates), ECHO_FIELD(starPositions),
             ECHO_FIELD(heartPositions), ECHO_FIELD(keyPositions), ECHO_FIELD(gatePositions), ECHO_METHOD(RespawnStars),
             ECHO_METHOD(RespawnHearts), ECHO_METHOD(RespawnKeys), ECHO_METHOD(RespawnGates))

void LevelSettings::OnStart() {
    playerStart = Ref<Object>(GetWorld().FindObject("PlayerStart"));
    FindStars();
    FindHearts();
    FindKeys();
    FindGates();
}

void LevelSettings::FindStars() {
    FindKind("yildiz", stars, starPositions);
}
void LevelSettings::FindHearts() {
    FindKind("kalp", hearts, heartPositions);
}
void LevelSettings::FindKeys() {
    FindKind("anahtar", keys, keyPositions);
}
void LevelSettings::FindGates() {
    FindKind("kapi", gates, gatePositions);
}

// Starts from empty vectors, so a repeated search never doubles entries. Spawned copies are found
// again only if their template carries the same tag.
void LevelSettings::FindKind(const char* tag, std::vector<Ref<Object>>& objects, std::vector<glm::vec3>& positions) {
    objects.clear();
    positions.clear();
    for (Object* found : GetWorld().FindAllWithTag(tag)) {
        objects.emplace_back(found);
        positions.push_back(found->GetTransform().WorldPosition());
    }
}

void LevelSettings::RespawnKind(const Ref<Object>& templ, std::vector<Ref<Object>>& objects,
                                std::vector<glm::vec3>& positions, const char* kind) {
    const Object* source = templ.Get();
    if (!source) {
        // Without a template nothing could be put back, so what still stands is left standing.
        if (!positions.empty())
            LogWarning(std::string("LevelSettings: no ") + kind + " template set; the " + kind + "s are not respawned");
        return;
    }
    World& world = GetWorld();
    for (const Ref<Object>& placed : objects) {
        // An object that is gone yields null and is passed over, but its position still counts:
        // with three recorded and one gone, two are destroyed and three copies are spawned.
        if (Object* alive = placed.Get()) world.Destroy(alive);
    }
    objects.clear();
    // The template's own rotation: the rotation of what stood there is not recorded.
    const glm::quat rotation = source->GetTransform().WorldRotation();
    for (const glm::vec3& position : positions) world.Instantiate(*source, position, rotation);
    // With both vectors empty, a second call before the delayed search destroys and spawns
    // nothing, so copies are not stacked on copies.
    positions.clear();
}

void LevelSettings::RespawnStars() {
    RespawnKind(starTemplate, stars, starPositions, "star");
    // The search is scheduled even when the template is missing; it then records just what still
    // stands.
    CallLater(&LevelSettings::FindStars, 0.2);
}

void LevelSettings::RespawnHearts() {
    RespawnKind(heartTemplate, hearts, heartPositions, "heart");
    CallLater(&LevelSettings::FindHearts, 0.2);
}

void LevelSettings::RespawnKeys() {
    RespawnKind(keyTemplate, keys, keyPositions, "key");
    CallLater(&LevelSettings::FindKeys, 0.2);
}

void LevelSettings::RespawnGates() {
    RespawnKind(gateTemplate, gates, gatePositions, "gate");
    CallLater(&LevelSettings::FindGates, 0.2);
}

}  // namespace echo::game
