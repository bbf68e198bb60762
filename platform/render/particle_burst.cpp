/*
 * Simulates bursts of tumbling bits. Play appends new bits to one list, OnFrame moves, ages and
 * removes them, and ParticleMatrix and ParticleColor work out placement and fade from a bit's
 * stored state when asked. The object stays in its world's RenderRegistry from activation to
 * deactivation, which also drops the bits still in flight.
 */
#include "platform/render/particle_burst.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(ParticleBurst, ECHO_FIELD(count), ECHO_FIELD(speed), ECHO_FIELD(spreadAngle), ECHO_FIELD(gravity),
             ECHO_FIELD(lifetime), ECHO_FIELD(size), ECHO_FIELD(colors), ECHO_FIELD(playOnStart), ECHO_METHOD(Play))

namespace {

const Color kPartyColors[] = {
    {1.00f, 0.32f, 0.36f, 1}, {1.00f, 0.78f, 0.20f, 1}, {0.30f, 0.80f, 0.45f, 1},
    {0.25f, 0.60f, 1.00f, 1}, {0.75f, 0.45f, 1.00f, 1}, {1.00f, 0.55f, 0.80f, 1},
};

// Air drag per second on a paper bit: it soon drifts instead of falling like a stone.
constexpr float kDrag = 1.6f;

}  // namespace

float ParticleBurst::NextRandom() {
    // xorshift32: cheap, and the same object gives the same bursts in every run.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The low 24 bits fit a float exactly, so the largest result is 0xffffff / 0x1000000, just
    // below 1.
    return static_cast<float>(seed_ & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleBurst::Play() {
    if (!Attached()) return;
    // Zero marks an object not yet seeded, as a nonzero xorshift state never turns into zero.
    // Later bursts continue the sequence instead of repeating the first one.
    if (seed_ == 0) seed_ = 0x9e3779b9u ^ static_cast<std::uint32_t>(CreationIndex() * 2654435761u) ^ 1u;
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.WorldPosition();
    const glm::vec3 up = t.Up(), right = t.Right(), forward = t.Forward();
    const int n = std::clamp(count, 0, 2000);
    const float cone = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
    for (int k = 0; k < n; ++k) {
        Particle p;
        const float around = NextRandom() * 6.2831853f;
        // The square root spreads bits more evenly over the cone; a plain random factor would
        // crowd them around the axis. A draw of 0.25 with a 35 degree cone tilts by 17.5 degrees.
        const float tilt = std::sqrt(NextRandom()) * cone;
        const glm::vec3 dir =
            std::cos(tilt) * up + std::sin(tilt) * (std::cos(around) * right + std::sin(around) * forward);
        p.position = origin;
        p.velocity = dir * speed * (0.6f + 0.4f * NextRandom());
        p.axis = glm::normalize(glm::vec3(NextRandom() - 0.5f, NextRandom() - 0.5f, NextRandom() - 0.5f) +
                                glm::vec3(0.01f, 0.02f, 0.0f));
        p.angle = NextRandom() * 360.0f;
        p.spin = 180.0f + NextRandom() * 540.0f;
        p.color = colors.empty() ? kPartyColors[static_cast<std::size_t>(k) % std::size(kPartyColors)]
                                 : colors[static_cast<std::size_t>(k) % colors.size()];
        particles_.push_back(p);
    }
}

void ParticleBurst::OnStart() {
    if (playOnStart) Play();
}

void ParticleBurst::OnFrame() {
    if (particles_.empty()) return;
    const float dt = static_cast<float>(GetWorld().FrameTime());
    // Exponential decay makes the drag factor independent of frame rate: two half steps multiply
    // to the same value as one whole step, and about 20 % remains after a second.
    const float drag = std::exp(-kDrag * dt);
    for (Particle& p : particles_) {
        p.velocity.y -= gravity * dt;
        p.velocity *= drag;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
}

glm::mat4 ParticleBurst::ParticleMatrix(const Particle& p) const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position);
    m = glm::rotate(m, glm::radians(p.angle), p.axis);
    // Scaling acts first, then spin, then translation, so a bit turns about its own centre. A size
    // of 0.12 gives a height of 0.072.
    return glm::scale(m, glm::vec3(size, size * 0.6f, size));
}

Color ParticleBurst::ParticleColor(const Particle& p) const {
    Color c = p.color;
    // With a lifetime of 2.5 the fade starts near 1.67 s and has halved the alpha near 2.08 s.
    const float fadeFrom = lifetime * (2.0f / 3.0f);
    if (p.age > fadeFrom && lifetime > 0.0f)
        c.a *= std::clamp(1.0f - (p.age - fadeFrom) / (lifetime - fadeFrom), 0.0f, 1.0f);
    return c;
}

void ParticleBurst::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Add(registry.particles, this);
}

void ParticleBurst::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.particles, this);
    particles_.clear();
}

}  // namespace echo
