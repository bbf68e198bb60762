#pragma once
// A headless world for the moving and timed pieces: the fixture course MovingPieces.json (a lift,
// a drop platform, a piston, a sweeper and a bounce pad, each on its own patch, built from the
// game's templates) and the walker rig of the movement tests, created after the course as in a
// level, where the shared scene with the player is added after the level's own objects.

#include <gtest/gtest.h>

#include <string>

#include <glm/glm.hpp>

#include "game/game_components.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "tests/game/game_resources_world.h"
#include "tests/platform/movement/movement_rig.h"

namespace echo::game::test {

class PiecesWorld {
public:
    PiecesWorld() {
        RegisterGameComponents();
        AddGameSceneDirectories(rig.GetWorld(), kGameAssets);
        Scene& scene = rig.GetWorld().CreateScene("Pieces");
        auto loaded = LoadSceneFile(rig.GetWorld(), scene, ECHO_SOURCE_DIR "/tests/fixtures/scenes/MovingPieces.json");
        EXPECT_TRUE(loaded) << loaded.error().message;
        course = &scene;
    }

    /// The object at path in the fixture course.
    Object* At(const std::string& path) const { return course->FindByPath(path); }
    /// The component T on the object at path.
    template <class T>
    T* Piece(const std::string& path) const {
        Object* object = At(path);
        return object ? object->GetComponent<T>() : nullptr;
    }
    /// The player with its feet at feet (after the course, as the game adds it).
    void AddPlayer(glm::vec3 feet) { rig.AddPlayer(feet); }
    /// The player's feet.
    glm::vec3 Feet() const { return rig.Feet(); }
    static glm::vec3 PositionOf(const Object* object) { return object->GetTransform().WorldPosition(); }

    echo::testing::MovementRig rig;
    Scene* course = nullptr;
};

}  // namespace echo::game::test
