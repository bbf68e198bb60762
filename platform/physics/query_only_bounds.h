#pragma once
// Private to platform/physics: the bounds of the bodies that only queries see (kinematic, touching
// nothing: ghost replays), kept axis by axis in blocks of four so that a ray tests four bodies at
// once. A body moved every step only rewrites its own six numbers; nothing is re-sorted or re-linked.

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/glm.hpp>

namespace echo::physics_detail {

struct BodyRecord;

class QueryOnlyBounds {
public:
    /// Forgets every body.
    void Clear();
    /// Takes in body with the given bounds; returns its slot.
    std::int32_t Add(BodyRecord* body, const glm::vec3& lo, const glm::vec3& hi);
    /// Drops the body in slot; the last body moves into it (its record's slot is updated).
    void Remove(std::int32_t slot);
    /// Sets the bounds of the body in slot.
    void Set(std::int32_t slot, const glm::vec3& lo, const glm::vec3& hi);
    /// Bodies held.
    std::size_t Size() const { return bodies_.size(); }

    /// Calls test(body) for each body whose bounds, grown by grow on every side, the ray from origin
    /// with per-axis inverse direction (StaticQueryTree::Inverse) crosses within best; test may lower best.
    template <class Test>
    void Raycast(const glm::vec3& origin, const glm::vec3& inverse, float grow, const float& best, Test&& test) const;

private:
    std::vector<float> lo_[3];  // padded to a multiple of four with far-away points
    std::vector<float> hi_[3];
    std::vector<BodyRecord*> bodies_;
};

template <class Test>
void QueryOnlyBounds::Raycast(const glm::vec3& origin, const glm::vec3& inverse, float grow, const float& best,
                              Test&& test) const {
    const std::size_t count = bodies_.size();
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(grow);
    __m128 o[3], inv[3];
    for (int i = 0; i < 3; ++i) {
        o[i] = _mm_set1_ps(origin[i]);
        inv[i] = _mm_set1_ps(inverse[i]);
    }
#endif
    for (std::size_t block = 0; block < count; block += 4) {
        unsigned hits = 0;
#if defined(__SSE2__)
        __m128 t0 = _mm_setzero_ps();
        __m128 t1 = _mm_set1_ps(best);
        for (int i = 0; i < 3; ++i) {
            const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(lo_[i].data() + block), g), o[i]), inv[i]);
            const __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_loadu_ps(hi_[i].data() + block), g), o[i]), inv[i]);
            t0 = _mm_max_ps(t0, _mm_min_ps(a, b));
            t1 = _mm_min_ps(t1, _mm_max_ps(a, b));
        }
        hits = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(t0, t1)));
#else
        for (std::size_t k = 0; k < 4; ++k) {
            float t0 = 0.0f;
            float t1 = best;
            for (int i = 0; i < 3; ++i) {
                const float a = (lo_[i][block + k] - grow - origin[i]) * inverse[i];
                const float b = (hi_[i][block + k] + grow - origin[i]) * inverse[i];
                t0 = std::max(t0, std::min(a, b));
                t1 = std::min(t1, std::max(a, b));
            }
            if (t0 <= t1) hits |= 1u << k;
        }
#endif
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t at = block + static_cast<std::size_t>(__builtin_ctz(hits));
            if (at < count) test(bodies_[at]);
        }
    }
}

}  // namespace echo::physics_detail
