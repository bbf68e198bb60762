#pragma once
// A burst of small coloured paper bits that fly up, tumble, fall and fade (the finish confetti).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Throws count bits from the object's position on Play (and on start when playOnStart is set).
/// Bits are simulated on the game clock with gravity and drag, spin, and fade out over lifetime.
class ParticleBurst : public Component {
    ECHO_COMPONENT(ParticleBurst)

public:
    /// Bits per burst.
    int count = 60;
    /// Starting speed in m/s (each bit gets 60..100 % of it).
    float speed = 6.0f;
    /// Half-angle of the cone around the object's up axis the bits leave in, in degrees.
    float spreadAngle = 35.0f;
    /// Downward acceleration in m/s².
    float gravity = 6.0f;
    /// Seconds a bit lives; it fades over the last third.
    float lifetime = 2.5f;
    /// Edge length of a bit in metres.
    float size = 0.12f;
    /// Colours picked in turn; empty uses a bright party mix.
    std::vector<Color> colors;
    /// Play once when the object first becomes active.
    bool playOnStart = false;

    /// One bit in flight.
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec3 axis{0, 1, 0};
        float angle = 0.0f;
        float spin = 0.0f;  // degrees per second
        float age = 0.0f;
        Color color;
    };

    /// Throws a new burst (bits of an earlier one keep flying).
    void Play();
    /// True while bits are in flight.
    bool IsPlaying() const { return !particles_.empty(); }
    /// The bits in flight.
    const std::vector<Particle>& Particles() const { return particles_; }
    /// A bit's world matrix (square of size, spun) and colour with its fade.
    glm::mat4 ParticleMatrix(const Particle& p) const;
    /// A bit's colour with its fade applied.
    Color ParticleColor(const Particle& p) const;

    void OnStart() override;
    void OnFrame() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    float NextRandom();  // 0..1, own sequence so runs repeat
    std::vector<Particle> particles_;
    std::uint32_t seed_ = 0;
};

}  // namespace echo
