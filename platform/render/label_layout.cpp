#include "platform/render/label_layout.h"

#include <algorithm>
#include <numeric>

#include <glm/vec4.hpp>

namespace echo {

float LabelFade(float distance, float fadeStart, float fadeEnd, float fadeNear) {
    if (fadeNear > 0.0f && distance < fadeNear) {
        const float gone = fadeNear / 3.0f;
        return std::clamp((distance - gone) / (fadeNear - gone), 0.0f, 1.0f) * LabelFade(fadeNear, fadeStart, fadeEnd);
    }
    if (!(fadeEnd > 0.0f)) return 1.0f;
    if (distance >= fadeEnd) return 0.0f;
    if (distance <= fadeStart || fadeEnd <= fadeStart) return 1.0f;
    return (fadeEnd - distance) / (fadeEnd - fadeStart);
}

std::vector<bool> UncoveredLabels(const std::vector<LabelRect>& rects) {
    std::vector<std::size_t> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&rects](std::size_t a, std::size_t b) { return rects[a].distance < rects[b].distance; });
    std::vector<bool> shown(rects.size(), false);
    std::vector<std::size_t> kept;
    for (std::size_t i : order) {
        const LabelRect& r = rects[i];
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](std::size_t k) {
            const LabelRect& o = rects[k];
            return r.min.x < o.max.x && o.min.x < r.max.x && r.min.y < o.max.y && o.min.y < r.max.y;
        });
        if (covered) continue;
        shown[i] = true;
        kept.push_back(i);
    }
    return shown;
}

bool ScreenRectOf(const glm::mat4& viewProj, const glm::vec3& centre, const glm::vec3& right, const glm::vec3& up,
                  float width, float height, glm::vec2 screen, LabelRect& out) {
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (float sx : {-0.5f, 0.5f}) {
        for (float sy : {-0.5f, 0.5f}) {
            const glm::vec4 clip = viewProj * glm::vec4(centre + right * (sx * width) + up * (sy * height), 1.0f);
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
