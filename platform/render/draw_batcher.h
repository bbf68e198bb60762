#pragma once
// Gathers the world's MeshRenderers into instance groups by (mesh, pattern, transparency, shadow),
// keeping still objects in cached groups that are rebuilt only when one of them moves, changes its
// material, or objects come or go. No GL here: the GL renderer uploads what this hands out.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/mesh_data.h"
#include "platform/render/texture_pattern.h"

namespace echo {

class MeshRenderer;
class RenderRegistry;

/// What one instance hands the shader: placement, colour and material numbers.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    /// x: emission (0..1), y: pattern repeats per unit, z, w: unused.
    glm::vec4 params{0.0f, 1.0f, 0.0f, 0.0f};
};

/// Emission from which a surface is drawn as glowing: its own colour outweighs the sunlight, so
/// the shadow it would receive and its rim light barely show.
constexpr float kGlowingEmission = 0.5f;

/// The part of a material that decides which draw call an instance joins.
struct DrawGroupKey {
    MeshKind mesh = MeshKind::Box;
    TexturePattern pattern = TexturePattern::None;
    bool transparent = false;
    bool castShadows = true;
    /// Plain and mostly its own light (emission of kGlowingEmission or more): lit at its corners,
    /// without shadow or rim.
    bool glowing = false;

    friend bool operator==(const DrawGroupKey&, const DrawGroupKey&) = default;
    friend bool operator<(const DrawGroupKey& a, const DrawGroupKey& b) { return a.Packed() < b.Packed(); }
    /// One number ordering groups: opaque before transparent, glowing after the rest of the opaque
    /// (lava lies under the way: what the pieces above it cover fails the depth test unshaded),
    /// then by mesh and pattern.
    std::uint32_t Packed() const {
        return (transparent ? 1u << 24 : 0u) | (glowing ? 1u << 20 : 0u) | (static_cast<std::uint32_t>(mesh) << 16) |
               (static_cast<std::uint32_t>(pattern) << 8) | (castShadows ? 1u : 0u);
    }
};

/// One instanced draw: every instance of the same key.
struct DrawGroup {
    DrawGroupKey key;
    std::vector<InstanceData> instances;
};

/// Sorts groups' instances and keeps the still ones cached between frames. Main thread only.
class DrawBatcher {
public:
    /// Frames an object must stay still before it joins the cached groups.
    static constexpr int kStillFramesForStatic = 4;

    /// Reads every listed MeshRenderer of registry for this frame.
    void Update(const RenderRegistry& registry);

    /// Groups of still objects, ordered by key; unchanged between rebuilds.
    const std::vector<DrawGroup>& StaticGroups() const { return static_; }
    /// Groups of moving objects, ordered by key; made afresh each Update.
    const std::vector<DrawGroup>& DynamicGroups() const { return dynamic_; }
    /// Moves each time the static groups are rebuilt (the GL side re-uploads then).
    std::uint64_t StaticRevision() const { return staticRevision_; }
    /// Number of instances drawn this frame.
    std::size_t InstanceCount() const;
    /// Drops everything cached (the next Update rebuilds).
    void Clear();

    /// The instance of renderer as drawn now (its world matrix, colour and material numbers).
    static InstanceData InstanceOf(const MeshRenderer& renderer);
    /// The group key of renderer, or false when its mesh name is unknown.
    static bool KeyOf(const MeshRenderer& renderer, DrawGroupKey& key);

private:
    struct Entry {
        std::uint64_t serial = 0;
        std::uint64_t stamp = 0;     // largest transform stamp along the parent chain
        std::uint64_t material = 0;  // hash of the fields that change the picture
        int stillFrames = 0;
        bool isStatic = false;
        std::uint64_t seenInUpdate = 0;
    };

    std::unordered_map<const MeshRenderer*, Entry> entries_;
    std::vector<DrawGroup> static_;
    std::vector<DrawGroup> dynamic_;
    std::uint64_t staticRevision_ = 0;
    std::uint64_t updates_ = 0;
    std::uint64_t lastMembership_ = ~0ull;
};

/// The largest transform change stamp on the way from renderer's object to its root.
std::uint64_t ChainStamp(const MeshRenderer& renderer);

}  // namespace echo
