/*
 * Sorts the registry's mesh renderers into instance groups that can be drawn together. Update
 * compares each renderer with the entry kept for it, marks it as still or moving, and then gathers
 * the enabled ones through KeyOf and InstanceOf. The still groups are gathered again only when a
 * still renderer leaves or changes or another becomes still; the moving groups are gathered on
 * every Update.
 */
#include "platform/render/draw_batcher.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_registry.h"

namespace echo {

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
}

std::uint64_t FloatBits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Covers the renderer fields that KeyOf and InstanceOf read, and the enabled flag, so that
// switching a still renderer off or on regroups it. A new field that affects the picture must be
// mixed in here too, or still objects keep showing its old value.
std::uint64_t MaterialHash(const MeshRenderer& r) {
    std::uint64_t h = std::hash<std::string>{}(r.mesh);
    h = Mix(h, std::hash<std::string>{}(r.texture));
    for (float f : {r.color.r, r.color.g, r.color.b, r.color.a, r.textureScale, r.emission}) h = Mix(h, FloatBits(f));
    h = Mix(h, r.castShadows ? 1 : 2);
    h = Mix(h, r.Enabled() ? 3 : 4);
    return h;
}

void LogUnknownOnce(const std::string& what) {
    static std::set<std::string> logged;
    if (logged.insert(what).second) LogWarning("render: " + what + "; not drawn");
}

// Appends each renderer's instance into its group, groups ordered by key.
template <class Pick>
std::vector<DrawGroup> Gather(const std::vector<MeshRenderer*>& renderers, Pick pick) {
    std::map<std::uint32_t, DrawGroup> groups;
    for (const MeshRenderer* r : renderers) {
        if (!pick(r)) continue;
        DrawGroupKey key;
        if (!DrawBatcher::KeyOf(*r, key)) continue;
        DrawGroup& group = groups[key.Packed()];
        group.key = key;
        group.instances.push_back(DrawBatcher::InstanceOf(*r));
    }
    std::vector<DrawGroup> out;
    out.reserve(groups.size());
    for (auto& [packed, group] : groups) out.push_back(std::move(group));
    return out;
}

}  // namespace

// Moving an ancestor moves the renderer as well, so the whole parent chain counts.
std::uint64_t ChainStamp(const MeshRenderer& renderer) {
    std::uint64_t stamp = 0;
    for (const Object* o = &renderer.GetObject(); o; o = o->Parent())
        stamp = std::max(stamp, o->GetTransform().Version());
    return stamp;
}

InstanceData DrawBatcher::InstanceOf(const MeshRenderer& r) {
    InstanceData d;
    d.model = r.GetTransform().LocalToWorld();
    d.color = {r.color.r, r.color.g, r.color.b, std::clamp(r.color.a, 0.0f, 1.0f)};
    d.params = {std::clamp(r.emission, 0.0f, 1.0f), r.textureScale, 0.0f, 0.0f};
    return d;
}

// Leaves key untouched when the mesh is unknown, while an unknown texture falls back to no pattern
// and is still drawn. Alpha 0.5 with emission 0.8 gives a transparent key that neither casts
// shadows nor glows; alpha 1 with that emission and no pattern glows.
bool DrawBatcher::KeyOf(const MeshRenderer& r, DrawGroupKey& key) {
    auto mesh = MeshKindFromName(r.mesh);
    if (!mesh) {
        LogUnknownOnce("unknown mesh \"" + r.mesh + "\" on " + r.GetObject().Path());
        return false;
    }
    auto pattern = TexturePatternFromName(r.texture);
    if (!pattern) {
        LogUnknownOnce("unknown texture \"" + r.texture + "\" on " + r.GetObject().Path());
        pattern = TexturePattern::None;
    }
    key.mesh = *mesh;
    key.pattern = *pattern;
    key.transparent = r.color.a < 0.999f;
    key.castShadows = r.castShadows && !key.transparent;
    key.glowing = r.emission >= kGlowingEmission && !key.transparent && key.pattern == TexturePattern::None;
    return true;
}

void DrawBatcher::Update(const RenderRegistry& registry) {
    ++updates_;
    bool rebuild = false;
    if (registry.Membership() != lastMembership_) {
        lastMembership_ = registry.Membership();
        // Something came or went: a static one leaving needs a rebuild; a newcomer starts moving.
        std::erase_if(entries_, [&](const auto& item) {
            const auto& list = registry.meshes;
            // The pointer is looked up before it is read, since its renderer may be gone. A new
            // renderer can reuse the address, so the serial must match too.
            const bool present = std::find(list.begin(), list.end(), item.first) != list.end() &&
                                 item.first->DrawSerial() == item.second.serial;
            if (!present && item.second.isStatic) rebuild = true;
            return !present;
        });
    }
    for (const MeshRenderer* r : registry.meshes) {
        auto [it, added] = entries_.try_emplace(r);
        Entry& e = it->second;
        const std::uint64_t stamp = ChainStamp(*r);
        const std::uint64_t material = MaterialHash(*r);
        // A newcomer starts with no still frames: first seen in update 1 and unchanged since, it
        // reaches 4 and is cached in update 5.
        if (added || e.serial != r->DrawSerial()) {
            e = Entry{r->DrawSerial(), stamp, material, 0, false, 0};
        } else if (e.stamp != stamp || e.material != material) {
            e.stamp = stamp;
            e.material = material;
            e.stillFrames = 0;
            // Without a rebuild now, the object would be drawn twice: cached at its old state and
            // again among the moving ones.
            if (e.isStatic) {
                e.isStatic = false;
                rebuild = true;
            }
        } else if (!e.isStatic && ++e.stillFrames >= kStillFramesForStatic) {
            e.isStatic = true;
            rebuild = true;
        }
        e.seenInUpdate = updates_;
    }
    auto isDrawn = [](const MeshRenderer* r) { return r->Enabled(); };
    if (rebuild) {
        static_ = Gather(registry.meshes, [&](const MeshRenderer* r) { return isDrawn(r) && entries_[r].isStatic; });
        ++staticRevision_;
    }
    dynamic_ = Gather(registry.meshes, [&](const MeshRenderer* r) { return isDrawn(r) && !entries_[r].isStatic; });
}

std::size_t DrawBatcher::InstanceCount() const {
    std::size_t n = 0;
    for (const auto& g : static_) n += g.instances.size();
    for (const auto& g : dynamic_) n += g.instances.size();
    return n;
}

void DrawBatcher::Clear() {
    entries_.clear();
    static_.clear();
    dynamic_.clear();
    ++staticRevision_;
    // With the entries gone, every renderer counts as new and is drawn as moving until it has been
    // still long enough again.
    lastMembership_ = ~0ull;
}

}  // namespace echo
