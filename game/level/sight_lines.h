#pragma once
// Lines of sight through what is drawn: whether a straight segment (the camera to the player's head)
// passes through a drawn mesh, tested against each mesh's own box (a sphere, capsule or cylinder
// counts as its box, so a line that grazes one counts as blocked). The player's camera fades what
// such lines meet, and the camera report counts the frames they meet nothing opaque.

#include <vector>

#include <glm/vec3.hpp>

namespace echo {
class MeshRenderer;
class Object;
class World;
}  // namespace echo

namespace echo::game {

/// A mesh at this alpha or more hides most of what is behind it.
inline constexpr float kOpaqueAlpha = 0.6f;

/// Which drawn meshes a sight line may meet.
enum class SightBlockers {
    Opaque,  ///< only meshes drawn opaque enough to hide what is behind (alpha kOpaqueAlpha or more)
    All,     ///< every drawn mesh, see-through ones too
};

/// The active meshes of world that block sight (MeshRenderer::blocksSight) and that the segment
/// from a to b passes through, outside the hierarchy
/// of ignoreRoot (the player's own body and camera; may be null). The segment's last `endSlack`
/// metres are not tested, so the ground under a point at the feet does not count.
std::vector<MeshRenderer*> MeshesOnSegment(World& world, glm::vec3 a, glm::vec3 b, const Object* ignoreRoot,
                                           SightBlockers blockers, float endSlack = 0.0f);

/// The active meshes that any of the segments from a to each of ends passes through (each mesh
/// once), as MeshesOnSegment does for one.
std::vector<MeshRenderer*> MeshesOnSegments(World& world, glm::vec3 a, const std::vector<glm::vec3>& ends,
                                            const Object* ignoreRoot, SightBlockers blockers, float endSlack = 0.0f);

/// True when the segment from a to b meets no opaque mesh outside ignoreRoot (see MeshesOnSegment).
bool SegmentClear(World& world, glm::vec3 a, glm::vec3 b, const Object* ignoreRoot, float endSlack = 0.0f);

/// The three points a sight line to a character standing at feet aims at: its head, chest and a
/// little above its feet (for a character about 2 m tall).
std::vector<glm::vec3> BodySightPoints(glm::vec3 feet);

}  // namespace echo::game
