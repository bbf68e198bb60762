#include "platform/anim/anim_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace echo {
namespace {

// Shortest-way normalised lerp: as good as slerp for the small steps between keys and frames.
glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t) {
    const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
    glm::quat mixed = a * (1.0f - t) + b * (t * sign);
    const float len = glm::length(mixed);
    return len > 1e-6f ? mixed / len : a;
}

// Every descendant of object (not object itself), inactive ones too.
template <class Fn>
void ForEachDescendant(const Object& object, Fn&& fn) {
    for (Object* child : object.Children()) {
        fn(*child);
        ForEachDescendant(*child, fn);
    }
}

constexpr float kShortestLength = 1e-3f;

}  // namespace

void AnimRig::Clear() {
    built_ = false;
    slots_.clear();
    motions_.clear();
}

std::size_t AnimRig::SlotFor(const std::string& bone) {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].name == bone)
            return k;
    }
    slots_.push_back(Slot{bone, false, false, {}});
    return slots_.size() - 1;
}

void AnimRig::Build(Object& root, const std::vector<AnimMotion>& motions,
                    const std::string& owner) {
    Clear();
    built_ = true;
    motions_.reserve(motions.size());
    for (const AnimMotion& source : motions) {
        Motion motion;
        motion.name = source.name;
        motion.length = std::max(source.length, kShortestLength);
        motion.loop = source.loop;
        for (const AnimCurve& curveSource : source.curves) {
            if (curveSource.keys.empty()) {
                LogWarning("Animator on " + owner + ": motion \"" + source.name +
                           "\" has a curve of \"" + curveSource.bone + "\" without keys");
                continue;
            }
            Curve curve;
            curve.slot = SlotFor(curveSource.bone);
            curve.rotation = curveSource.property == AnimProperty::Rotation;
            curve.smooth = curveSource.smooth;
            Slot& slot = slots_[curve.slot];
            (curve.rotation ? slot.rotates : slot.moves) = true;
            float last = -1e30f;
            bool ordered = true;
            for (const glm::vec4& key : curveSource.keys) {
                ordered = ordered && key.x >= last;
                last = std::max(last, key.x);
                curve.times.push_back(last);
                const glm::vec3 value(key.y, key.z, key.w);
                if (curve.rotation)
                    curve.rotations.push_back(QuatFromEuler(value));
                else
                    curve.offsets.push_back(value);
            }
            if (!ordered) {
                LogWarning("Animator on " + owner + ": motion \"" + source.name +
                           "\" has keys of \"" + curveSource.bone + "\" out of time order");
            }
            motion.curves.push_back(std::move(curve));
        }
        motions_.push_back(std::move(motion));
    }

    ForEachDescendant(root, [&](Object& object) {
        for (Slot& slot : slots_) {
            if (slot.name != object.Name())
                continue;
            const Transform& transform = object.GetTransform();
            slot.bones.push_back(
                Bone{Ref<Object>(&object), transform.LocalPosition(), transform.LocalRotation()});
        }
    });
    for (const Slot& slot : slots_) {
        if (slot.bones.empty())
            LogWarning("Animator on " + owner + ": no bone \"" + slot.name + "\"");
    }
}

int AnimRig::MotionIndex(std::string_view name) const {
    for (std::size_t k = 0; k < motions_.size(); ++k) {
        if (motions_[k].name == name)
            return static_cast<int>(k);
    }
    return -1;
}

void AnimRig::Sample(int motionIndex, float seconds, Pose& pose) const {
    pose.assign(slots_.size(), BoneValue{});
    if (motionIndex < 0 || static_cast<std::size_t>(motionIndex) >= motions_.size())
        return;
    const Motion& motion = motions_[static_cast<std::size_t>(motionIndex)];
    float t = seconds;
    if (motion.loop) {
        t = std::fmod(t, motion.length);
        if (t < 0.0f)
            t += motion.length;
    } else {
        t = std::clamp(t, 0.0f, motion.length);
    }
    for (const Curve& curve : motion.curves) {
        const std::vector<float>& times = curve.times;
        // Keys are few (a handful per curve): a straight scan beats a search here.
        std::size_t next = 0;
        while (next < times.size() && times[next] <= t)
            ++next;
        std::size_t a = next == 0 ? 0 : next - 1;
        std::size_t b = next < times.size() ? next : times.size() - 1;
        float u = 0.0f;
        if (a != b && times[b] > times[a]) {
            u = std::clamp((t - times[a]) / (times[b] - times[a]), 0.0f, 1.0f);
            if (curve.smooth)
                u = u * u * (3.0f - 2.0f * u);
        }
        BoneValue& value = pose[curve.slot];
        if (curve.rotation)
            value.rotation = Nlerp(curve.rotations[a], curve.rotations[b], u);
        else
            value.offset = glm::mix(curve.offsets[a], curve.offsets[b], u);
    }
}

void AnimRig::Mix(const Pose& a, const Pose& b, float weight, Pose& out) {
    const std::size_t count = std::min(a.size(), b.size());
    out.resize(count);
    const float w = std::clamp(weight, 0.0f, 1.0f);
    for (std::size_t k = 0; k < count; ++k) {
        const BoneValue from = a[k];
        const BoneValue to = b[k];
        out[k].rotation = Nlerp(from.rotation, to.rotation, w);
        out[k].offset = glm::mix(from.offset, to.offset, w);
    }
}

void AnimRig::Apply(const Pose& pose) const {
    const std::size_t count = std::min(pose.size(), slots_.size());
    for (std::size_t k = 0; k < count; ++k) {
        const Slot& slot = slots_[k];
        for (const Bone& bone : slot.bones) {
            Object* object = bone.object.Get();
            if (!object || !object->ActiveInHierarchy())
                continue;
            Transform& transform = object->GetTransform();
            if (slot.rotates)
                transform.SetLocalRotation(bone.restRotation * pose[k].rotation);
            if (slot.moves)
                transform.SetLocalPosition(bone.restPosition + pose[k].offset);
        }
    }
}

std::size_t AnimRig::BoneCount() const {
    std::size_t count = 0;
    for (const Slot& slot : slots_)
        count += slot.bones.size();
    return count;
}

}  // namespace echo
