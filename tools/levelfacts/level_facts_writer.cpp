#include "tools/levelfacts/level_facts_writer.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/level/level_sonu.h"
#include "game/level/level_version.h"
#include "game/level/piece_boost.h"
#include "game/level/portal_cube.h"
#include "game/main/game_session.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/json/value.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/collider.h"
#include "tools/levelshot/level_shot.h"

namespace echo::levelfacts {
namespace {

using json::Value;

// The player's spawn and portal exits put the character this far above the marker.
constexpr float kExitLift = 1.5f;
// A heart puts the player back this far above the last untagged platform's origin.
constexpr float kRescueLift = 1.5f;
// Frames until "Game" (with the player's walker) has joined the level.
constexpr int kMaxSetUpFrames = 120;

struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    bool Empty() const { return min.x > max.x; }
    void Add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Add(const Bounds& b) {
        if (!b.Empty()) {
            Add(b.min);
            Add(b.max);
        }
    }
};

Value Vec(const glm::vec3& v) {
    Value out = Value::Array();
    // Millimetres are all a ghost sample holds.
    for (int i = 0; i < 3; ++i) out.Push(Value(std::round(static_cast<double>(v[i]) * 1000.0) / 1000.0));
    return out;
}

Value BoxValue(const Bounds& b) {
    Value out = Value::Object();
    out.Set("min", Vec(b.min));
    out.Set("max", Vec(b.max));
    return out;
}

// The world box around an object's box colliders (every box, trigger or solid).
Bounds WorldBox(const Object& object) {
    Bounds bounds;
    const Transform& t = object.GetTransform();
    const glm::vec3 scale = t.LossyScale();
    for (const BoxCollider* box : object.GetComponents<BoxCollider>()) {
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
            bounds.Add(t.WorldPosition() + t.WorldRotation() * ((box->center + 0.5f * box->size * sign) * scale));
        }
    }
    return bounds;
}

// Where a heart can put the player back: 1.5 above the origin of an untagged solid piece the player
// stood on (box: the piece itself). Null for any other object.
Value RescueValue(const Object& object, const Bounds& box) {
    if (!object.Tag().empty() || box.Empty()) return Value();
    bool solid = false;
    for (const BoxCollider* collider : object.GetComponents<BoxCollider>()) solid = solid || !collider->isTrigger;
    if (!solid) return Value();
    Value out = Value::Object();
    out.Set("at", Vec(object.GetTransform().WorldPosition() + glm::vec3(0, kRescueLift, 0)));
    out.Set("box", BoxValue(box));
    return out;
}

// What the level's moving pieces add to the player's own speed (ghostd allows it on this level).
Value BoostValue(const Scene& level, const WalkerController& walker) {
    const game::PieceBoost boost =
        game::PieceBoostOf(level, walker, static_cast<float>(level.GetWorld().FixedDeltaTime()));
    Value out = Value::Object();
    out.Set("run", Value(std::ceil(static_cast<double>(boost.run) * 1000.0) / 1000.0));
    out.Set("rise", Value(std::ceil(static_cast<double>(boost.rise) * 1000.0) / 1000.0));
    return out;
}

Result<Value> LevelValue(const Scene& level, const LevelEntry& entry, const WalkerController& walker) {
    Value out = Value::Object();
    out.Set("mapid", Value(level.Name()));
    out.Set("name", Value(entry.name.empty() ? level.Name() : entry.name));
    out.Set("version", Value(game::LevelVersion(level)));
    Bounds course, finish;
    bool hasStart = false;
    Value checkpoints = Value::Array(), portals = Value::Array(), rescues = Value::Array();
    for (const auto& object : level.Objects()) {
        const Bounds box = WorldBox(*object);
        if (!object->CompareTag("zemin") && LayerName(object->Layer()) != "zemin") course.Add(box);
        if (object->Name() == "PlayerStart") {
            out.Set("start", Vec(object->GetTransform().WorldPosition()));
            hasStart = true;
        }
        if (object->GetComponent<game::LevelSonu>()) finish.Add(box);
        if (object->CompareTag("checkpoint") && !box.Empty()) checkpoints.Push(BoxValue(box));
        if (const auto* portal = object->GetComponent<game::PortalCube>(); portal && portal->portalExit.Get()) {
            Value p = Value::Object();
            p.Set("entry", BoxValue(box));
            p.Set("exit", Vec(portal->portalExit.Get()->GetTransform().WorldPosition() + glm::vec3(0, kExitLift, 0)));
            portals.Push(std::move(p));
        }
        if (Value rescue = RescueValue(*object, box); !rescue.IsNull()) rescues.Push(std::move(rescue));
    }
    if (!hasStart) return Error{level.Name() + " has no PlayerStart"};
    if (finish.Empty()) return Error{level.Name() + " has no finish (LevelSonu) box"};
    out.Set("finish", BoxValue(finish));
    out.Set("checkpoints", std::move(checkpoints));
    out.Set("portals", std::move(portals));
    out.Set("rescues", std::move(rescues));
    out.Set("bounds", BoxValue(course));
    out.Set("boost", BoostValue(level, walker));
    if (!entry.picture.empty()) {
        auto frame = levelshot::MapFrameOf(level, float(kPictureWidth) / float(kPictureHeight));
        if (!frame) return frame.error();
        Value map = Value::Object();
        map.Set("picture", Value(entry.picture));
        map.Set("min", Vec({frame->minX, 0.0f, frame->minZ}));
        map.Set("max", Vec({frame->maxX, 0.0f, frame->maxZ}));
        out.Set("map", std::move(map));
    }
    return out;
}

struct Limits {
    double runSpeed = 0, jumpSpeed = 0, maxFallSpeed = 0;
};

Result<Value> LoadAndDescribe(const LevelEntry& entry, Limits& limits) {
    const std::string& scene = entry.scene;
    char folder[] = "/tmp/levelfacts-XXXXXX";
    if (!mkdtemp(folder)) return Error{"cannot make a scratch data folder"};
    game::RunnerOptions options;
    options.headless = true;
    options.scene = scene;
    options.dataDir = folder;  // the run's preferences stay out of the player's folder
    auto session = game::GameSession::Start(options, game::SessionMode{});
    if (!session) {
        std::filesystem::remove_all(folder);
        return session.error();
    }
    World& world = (*session)->GetWorld();
    WalkerController* walker = nullptr;
    for (int i = 0; i < kMaxSetUpFrames && !(walker = world.Find<WalkerController>()); ++i) (*session)->Frame();
    Result<Value> result = Error{scene + ": the player's walker never appeared"};
    if (walker) {
        // A level may tune the walker; the limits hold for every level, so keep the largest.
        limits.runSpeed = std::max(limits.runSpeed, static_cast<double>(walker->movementSpeed));
        limits.jumpSpeed = std::max(limits.jumpSpeed, static_cast<double>(walker->jumpSpeed));
        limits.maxFallSpeed = std::max(limits.maxFallSpeed, static_cast<double>(walker->maxFallSpeed));
        // What a level's pieces add (a bounce pad's throw, a platform's carry, a knock) is that
        // level's own boost (PieceBoostOf in its facts): the limits stay the walker's, so a level
        // without pieces is held to running and jumping.
        const Scene* level = world.FindScene(scene);
        result = level ? LevelValue(*level, entry, *walker) : Result<Value>(Error{"scene " + scene + " is not loaded"});
    }
    (*session)->Finish();
    session->reset();
    std::filesystem::remove_all(folder);
    return result;
}

}  // namespace

Result<std::string> LevelFactsJson(const std::vector<LevelEntry>& entries) {
    Limits limits;
    Value levels = Value::Array();
    for (const LevelEntry& entry : entries) {
        Result<Value> level = LoadAndDescribe(entry, limits);
        if (!level) return Error{entry.scene + ": " + level.error().message};
        levels.Push(std::move(*level));
    }
    Value root = Value::Object();
    Value move = Value::Object();
    move.Set("runSpeed", Value(limits.runSpeed));
    move.Set("jumpSpeed", Value(limits.jumpSpeed));
    move.Set("maxFallSpeed", Value(limits.maxFallSpeed));
    root.Set("limits", std::move(move));
    root.Set("levels", std::move(levels));
    return json::Write(root, true) + "\n";
}

}  // namespace echo::levelfacts
