/*
 * Turns motion curves into poses and writes them to the objects they name. Build compiles the
 * motions, or takes an equal set from a cache shared by all rigs, then binds each slot (one bone
 * name) to the descendants of that name and stores their placement at that moment as rest. Sample
 * and Mix touch only Pose values, whose index is the slot number, while Apply alone moves objects.
 * A pose therefore fits only the rig whose slots it was sampled from. Build has to come before
 * anything that looks a motion up by index.
 */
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
    // q and -q are the same rotation, so when the two lie in opposite halves b is negated;
    // otherwise the blend would turn the long way round.
    const float sign = glm::dot(a, b) < 0.0f ? -1.0f : 1.0f;
    glm::quat mixed = a * (1.0f - t) + b * (t * sign);
    const float len = glm::length(mixed);
    // With unit inputs and t in 0..1 the sign choice keeps the length above about 0.7. The test
    // guards the division when the inputs are close to zero.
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

// Sample takes a remainder by the motion length and the Animator divides by it, so a length of
// zero must not reach them.
constexpr float kShortestLength = 1e-3f;

}  // namespace

void AnimRig::Clear() {
    built_ = false;
    slots_.clear();
    bones_.clear();
    motions_.reset();
    shared_.reset();
}

// Returns an index, not a reference, because a later push_back may move the slots. Finding the
// name first gives curves of one bone in different motions the same slot.
std::size_t AnimRig::SlotFor(const std::string& bone) {
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].name == bone) return k;
    }
    slots_.push_back(Slot{bone, false, false, {}});
    return slots_.size() - 1;
}

// Motions compiled once, with the slots their curves name, for every rig built from equal motions.
struct AnimRig::Compiled {
    // A full copy of the input, kept so that a later Build can compare its motions with it.
    std::vector<AnimMotion> source;
    std::shared_ptr<const std::vector<Motion>> motions;
    std::vector<Slot> slots;  // names and what they animate; no bones
};

namespace {

// Floats are compared exactly and order counts: the same curves listed in another order make a
// separate cache entry.
bool SameMotions(const std::vector<AnimMotion>& a, const std::vector<AnimMotion>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t m = 0; m < a.size(); ++m) {
        const AnimMotion& x = a[m];
        const AnimMotion& y = b[m];
        if (x.name != y.name || x.length != y.length || x.loop != y.loop || x.curves.size() != y.curves.size())
            return false;
        for (std::size_t k = 0; k < x.curves.size(); ++k) {
            const AnimCurve& p = x.curves[k];
            const AnimCurve& q = y.curves[k];
            if (p.bone != q.bone || p.property != q.property || p.smooth != q.smooth || p.keys != q.keys) return false;
        }
    }
    return true;
}

}  // namespace

// Fills slots_ through SlotFor as well as out, so both must be kept together. Returns false if
// anything was logged, which keeps the result out of the cache. Curves without keys are dropped
// here, and Sample relies on that when it indexes the first and last key.
bool AnimRig::Compile(const std::vector<AnimMotion>& motions, const std::string& owner, std::vector<Motion>& out) {
    bool clean = true;
    out.reserve(motions.size());
    for (const AnimMotion& source : motions) {
        Motion motion;
        motion.name = source.name;
        motion.length = std::max(source.length, kShortestLength);
        motion.loop = source.loop;
        for (const AnimCurve& curveSource : source.curves) {
            if (curveSource.keys.empty()) {
                LogWarning("Animator on " + owner + ": motion \"" + source.name + "\" has a curve of \"" +
                           curveSource.bone + "\" without keys");
                clean = false;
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
                // A key earlier than its predecessors is moved up to the latest time so far: times
                // 0, 2, 1 become 0, 2, 2. The scan in Sample needs times that never fall.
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
                LogWarning("Animator on " + owner + ": motion \"" + source.name + "\" has keys of \"" +
                           curveSource.bone + "\" out of time order");
                clean = false;
            }
            motion.curves.push_back(std::move(curve));
        }
        out.push_back(std::move(motion));
    }
    return clean;
}

void AnimRig::Build(Object& root, const std::vector<AnimMotion>& motions, const std::string& owner) {
    Clear();
    built_ = true;
    // Live compilations of the motions seen so far; faulty ones are compiled again each time, so
    // every Animator that has them logs its faults.
    static std::vector<std::weak_ptr<const Compiled>> cache;
    std::erase_if(cache, [](const std::weak_ptr<const Compiled>& entry) { return entry.expired(); });
    for (const std::weak_ptr<const Compiled>& entry : cache) {
        std::shared_ptr<const Compiled> compiled = entry.lock();
        if (!compiled || !SameMotions(compiled->source, motions)) continue;
        // The cache holds only weak pointers, so this reference is what keeps the entry available
        // to later rigs.
        shared_ = compiled;
        motions_ = compiled->motions;
        slots_ = compiled->slots;
        break;
    }
    if (!motions_) {
        auto out = std::make_shared<std::vector<Motion>>();
        const bool clean = Compile(motions, owner, *out);
        motions_ = out;
        if (clean) {
            // The slots are copied before any bone is bound, so the shared entry holds names and
            // flags but no objects of this rig.
            auto compiled = std::make_shared<Compiled>(Compiled{motions, motions_, slots_});
            shared_ = compiled;
            cache.push_back(compiled);
        }
    }

    // Several descendants may share a name; each becomes a bone of the slot with its own rest
    // placement, and all follow the same pose value.
    ForEachDescendant(root, [&](Object& object) {
        for (Slot& slot : slots_) {
            if (slot.name != object.Name()) continue;
            const Transform& transform = object.GetTransform();
            slot.bones.push_back(
                Bone{Ref<Object>(&object), &object, transform.LocalPosition(), transform.LocalRotation()});
        }
    });
    // One array of every bone, slot after slot: posing walks it straight through.
    for (Slot& slot : slots_) {
        if (slot.bones.empty()) LogWarning("Animator on " + owner + ": no bone \"" + slot.name + "\"");
        slot.first = bones_.size();
        slot.count = slot.bones.size();
        bones_.insert(bones_.end(), slot.bones.begin(), slot.bones.end());
        slot.bones = {};
    }
    checkedAt_ = Object::FreedCount();
}

int AnimRig::MotionIndex(std::string_view name) const {
    if (!motions_) return -1;
    for (std::size_t k = 0; k < motions_->size(); ++k) {
        if ((*motions_)[k].name == name) return static_cast<int>(k);
    }
    return -1;
}

void AnimRig::Sample(int motionIndex, float seconds, Pose& pose) const {
    // The pose gets its full size at rest before the index is checked, so an unknown motion yields
    // the rest pose.
    pose.assign(slots_.size(), BoneValue{});
    if (!motions_ || motionIndex < 0 || static_cast<std::size_t>(motionIndex) >= motions_->size()) return;
    const Motion& motion = (*motions_)[static_cast<std::size_t>(motionIndex)];
    float t = seconds;
    if (motion.loop) {
        // fmod keeps the sign of its input: with length 1, -0.25 stays -0.25 and the next line
        // makes it 0.75.
        t = std::fmod(t, motion.length);
        if (t < 0.0f) t += motion.length;
    } else {
        t = std::clamp(t, 0.0f, motion.length);
    }
    for (const Curve& curve : motion.curves) {
        const std::vector<float>& times = curve.times;
        // Keys are few (a handful per curve): a straight scan beats a search here.
        std::size_t next = 0;
        while (next < times.size() && times[next] <= t) ++next;
        // For times 0, 1, 2 and t = 1.5, next is 2, so a = 1, b = 2 and u = 0.5. Before the first
        // key or after the last, a equals b and that key is held. Among keys of equal time the
        // scan passes them all, so the last one counts.
        std::size_t a = next == 0 ? 0 : next - 1;
        std::size_t b = next < times.size() ? next : times.size() - 1;
        float u = 0.0f;
        if (a != b && times[b] > times[a]) {
            u = std::clamp((t - times[a]) / (times[b] - times[a]), 0.0f, 1.0f);
            // Eases in and out of each key: 0.25 becomes about 0.16, while 0, 0.5 and 1 stay.
            if (curve.smooth) u = u * u * (3.0f - 2.0f * u);
        }
        BoneValue& value = pose[curve.slot];
        if (curve.rotation)
            value.rotation = Nlerp(curve.rotations[a], curve.rotations[b], u);
        else
            value.offset = glm::mix(curve.offsets[a], curve.offsets[b], u);
    }
}

void AnimRig::Mix(const Pose& a, const Pose& b, float weight, Pose& out) {
    // Poses of different sizes are cut to the shorter one.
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
    // The handles are asked only when some object was freed since they were last asked.
    const std::uint64_t freed = Object::FreedCount();
    const bool recheck = freed != checkedAt_;
    checkedAt_ = freed;
    // A crowd's bones are tens of thousands of objects all over the heap: each is fetched a few
    // bones ahead (its transform at the front of the object, its active flags at the back).
    constexpr std::size_t kAhead = 6;
    const std::size_t boneCount = bones_.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Slot& slot = slots_[k];
        for (std::size_t b = slot.first; b < slot.first + slot.count; ++b) {
            if (b + kAhead < boneCount) {
                // During a recheck the raw pointers ahead are not yet refreshed, so none of them
                // is used.
                if (const Object* ahead = recheck ? nullptr : bones_[b + kAhead].raw) {
                    __builtin_prefetch(ahead, 1);
                    __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(Object) - 1);
                }
            }
            const Bone& bone = bones_[b];
            // Refreshed before the active test so that inactive bones get it too; checkedAt_ has
            // already moved on, and the next call will not ask again.
            if (recheck) bone.raw = bone.object.Get();
            Object* object = bone.raw;
            if (!object || !object->ActiveInHierarchy()) continue;
            Transform& transform = object->GetTransform();
            // The flags cover all motions of the rig, so a bone turned by only one motion is
            // written back to rest while another plays. The pose rotation acts in the bone's rest
            // frame, and the offset is added in its parent's space.
            if (slot.rotates) transform.SetLocalRotation(bone.restRotation * pose[k].rotation);
            if (slot.moves) transform.SetLocalPosition(bone.restPosition + pose[k].offset);
        }
    }
}

std::size_t AnimRig::BoneCount() const {
    return bones_.size();
}

}  // namespace echo
