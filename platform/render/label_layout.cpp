/*
 * Pure geometry for world labels and culling: plain values come in, results go out, and no state
 * is kept between calls. ScreenRectOf projects a quad to the kind of pixel rectangle that
 * UncoveredLabels compares, but it leaves distance and group for the caller to set. LabelFade and
 * SphereInView stand alone, working from a distance and from a view-projection matrix.
 */
#include "platform/render/label_layout.h"

#include <algorithm>
#include <map>
#include <numeric>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

namespace echo {

float LabelFade(float distance, float fadeStart, float fadeEnd, float fadeNear) {
    if (fadeNear > 0.0f && distance < fadeNear) {
        const float gone = fadeNear / 3.0f;
        // The inner call leaves fadeNear at 0, so it recurses once, and the two fades meet without
        // a jump at fadeNear. With fadeNear 3 and distance 2, gone is 1 and the factor (2 - 1) /
        // (3 - 1) = 0.5.
        return std::clamp((distance - gone) / (fadeNear - gone), 0.0f, 1.0f) * LabelFade(fadeNear, fadeStart, fadeEnd);
    }
    if (!(fadeEnd > 0.0f)) return 1.0f;
    if (distance >= fadeEnd) return 0.0f;
    if (distance <= fadeStart || fadeEnd <= fadeStart) return 1.0f;
    return (fadeEnd - distance) / (fadeEnd - fadeStart);
}

std::vector<bool> UncoveredLabels(const std::vector<LabelRect>& rects) {
    // The groups, each as the indices of its rects, in the order first met.
    std::vector<std::vector<std::size_t>> groups;
    std::map<const void*, std::size_t> groupOf;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const void* key = rects[i].group;
        if (key) {
            // groups.size() is the index the new group is about to get; for a known key emplace
            // changes nothing and returns the existing entry.
            auto [it, added] = groupOf.emplace(key, groups.size());
            if (added) groups.emplace_back();
            groups[it->second].push_back(i);
        } else {
            groups.push_back({i});
        }
    }
    auto nearest = [&rects](const std::vector<std::size_t>& g) {
        float d = rects[g.front()].distance;
        for (std::size_t i : g) d = std::min(d, rects[i].distance);
        return d;
    };
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equally near groups keep the order they were first met in and don't depend on the
    // sort's whims.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return nearest(groups[a]) < nearest(groups[b]); });
    auto overlap = [](const LabelRect& r, const LabelRect& o) {
        // Strict comparisons: rectangles that only share an edge don't overlap.
        return r.min.x < o.max.x && o.min.x < r.max.x && r.min.y < o.max.y && o.min.y < r.max.y;
    };
    std::vector<bool> shown(rects.size(), false);
    std::vector<std::size_t> kept;
    for (std::size_t g : order) {
        // Tested before any of the group's own rects join kept, so members can't hide one another.
        // A hidden group never joins kept and so hides nothing itself.
        const bool covered = std::any_of(groups[g].begin(), groups[g].end(), [&](std::size_t i) {
            return std::any_of(kept.begin(), kept.end(), [&](std::size_t k) { return overlap(rects[i], rects[k]); });
        });
        if (covered) continue;
        for (std::size_t i : groups[g]) {
            shown[i] = true;
            kept.push_back(i);
        }
    }
    return shown;
}

bool SphereInView(const glm::mat4& viewProj, const glm::vec3& centre, float radius) {
    // The planes are sums and differences of the matrix's rows (w ± x, w ± y, w ± z).
    const glm::vec4 rowX(viewProj[0][0], viewProj[1][0], viewProj[2][0], viewProj[3][0]);
    const glm::vec4 rowY(viewProj[0][1], viewProj[1][1], viewProj[2][1], viewProj[3][1]);
    const glm::vec4 rowZ(viewProj[0][2], viewProj[1][2], viewProj[2][2], viewProj[3][2]);
    const glm::vec4 rowW(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
    const glm::vec4 planes[6] = {rowW + rowX, rowW - rowX, rowW + rowY, rowW - rowY, rowW + rowZ, rowW - rowZ};
    for (const glm::vec4& plane : planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length <= 0.0f) continue;
        // The planes aren't normalised, so the radius is scaled by the normal's length instead.
        if (glm::dot(glm::vec3(plane), centre) + plane.w < -radius * length) return false;
    }
    return true;
}

bool ScreenRectOf(const glm::mat4& viewProj, const glm::vec3& centre, const glm::vec3& right, const glm::vec3& up,
                  float width, float height, glm::vec2 screen, LabelRect& out) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
            const glm::vec4 clip = viewProj * glm::vec4(centre + right * (sx * width) + up * (sy * height), 1.0f);
            // One corner at or behind the camera rejects the whole quad, as dividing by such a w
            // would flip or blow up the position; out stays untouched.
            if (clip.w <= 1e-4f) return false;
            const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
            const glm::vec2 pixel = (ndc * 0.5f + 0.5f) * screen;
            lo = glm::min(lo, pixel);
            hi = glm::max(hi, pixel);
        }
    }
    out.min = lo;
    out.max = hi;
    return true;
}

}  // namespace echo
