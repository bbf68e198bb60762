#pragma once
// An Animator's motions made ready to play: every curve bound to the bones of its name below the
// Animator's object, keys turned into rotations, and poses (one value per animated bone name) that
// are sampled, mixed and written to the bones.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/anim/anim_graph.h"
#include "platform/core/ref.h"

namespace echo {

class Object;

/// The bones and compiled motions of one Animator. Main thread only.
class AnimRig {
public:
    /// One animated bone name's value in a pose, relative to each bone's rest placement.
    struct BoneValue {
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 offset{0.0f};
    };
    /// A pose: one value per bone name (slot), in slot order.
    using Pose = std::vector<BoneValue>;

    /// Compiles motions and binds their bone names to the descendants of root (inactive ones too),
    /// taking each bone's current local placement as its rest pose. Problems (a curve without keys,
    /// keys out of time order, a bone name found nowhere) are logged once here, naming owner.
    void Build(Object& root, const std::vector<AnimMotion>& motions, const std::string& owner);
    /// True after Build.
    bool Built() const { return built_; }
    /// Forgets everything; the next use builds again.
    void Clear();

    /// Index of the motion called name, or -1.
    int MotionIndex(std::string_view name) const;
    /// Seconds of one play of motion (at least a small positive value).
    float MotionLength(int motion) const { return (*motions_)[static_cast<std::size_t>(motion)].length; }
    /// True when motion loops.
    bool MotionLoops(int motion) const { return (*motions_)[static_cast<std::size_t>(motion)].loop; }

    /// A pose with every bone at rest.
    Pose RestPose() const { return Pose(slots_.size()); }
    /// Fills pose with motion at seconds into it (wrapped for looping motions, held at the ends
    /// otherwise); bones the motion does not move get their rest value.
    void Sample(int motion, float seconds, Pose& pose) const;
    /// out = a mixed toward b by weight (0: a, 1: b); out may be a or b.
    static void Mix(const Pose& a, const Pose& b, float weight, Pose& out);
    /// Writes pose to every bound bone that is active in the hierarchy.
    void Apply(const Pose& pose) const;

    /// Number of animated bone names.
    std::size_t SlotCount() const { return slots_.size(); }
    /// Number of bone objects bound.
    std::size_t BoneCount() const;

private:
    struct Bone {
        Ref<Object> object;
        // The same object, trusted while no object was freed since checkedAt_ (Object::FreedCount):
        // a crowd of characters writes its poses without a handle check per bone.
        mutable Object* raw = nullptr;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Slot {
        std::string name;
        bool rotates = false;
        bool moves = false;
        std::vector<Bone> bones;  // while binding; then bones_[first, first + count)
        std::size_t first = 0;
        std::size_t count = 0;
    };
    struct Curve {
        std::size_t slot = 0;
        bool rotation = true;
        bool smooth = true;
        std::vector<float> times;
        std::vector<glm::vec3> offsets;
        std::vector<glm::quat> rotations;
    };
    struct Motion {
        std::string name;
        float length = 1.0f;
        bool loop = true;
        std::vector<Curve> curves;
    };

    struct Compiled;
    std::size_t SlotFor(const std::string& bone);
    bool Compile(const std::vector<AnimMotion>& motions, const std::string& owner, std::vector<Motion>& out);

    bool built_ = false;
    mutable std::uint64_t checkedAt_ = 0;
    std::vector<Slot> slots_;
    std::vector<Bone> bones_;
    // Compiled motions, shared by every rig built from equal motions (a crowd of copies of one
    // character reads one set of curves instead of one each).
    std::shared_ptr<const std::vector<Motion>> motions_;
    std::shared_ptr<const Compiled> shared_;  // keeps the cache entry alive while this rig uses it
};

}  // namespace echo
