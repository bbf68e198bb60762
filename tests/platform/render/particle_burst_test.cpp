// The confetti: a burst throws its bits upwards, gravity brings them down, they fade at the end of
// their life and are gone after it; the same object throws the same burst every run.

#include "platform/render/particle_burst.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/world.h"

namespace echo {
namespace {

struct Burst {
    ManualClock clock{0.016};
    World world{&clock};
    ParticleBurst* burst = nullptr;

    explicit Burst(bool playOnStart) {
        Object* o = world.CreateObject("Confetti");
        o->GetTransform().SetLocalPosition({0, 2, 0});
        burst = o->AddComponent<ParticleBurst>();
        burst->count = 40;
        burst->lifetime = 1.5f;
        burst->playOnStart = playOnStart;
    }
    void Run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.016) world.Frame();
    }
};

TEST(ParticleBurstTest, BitsRiseFallFadeAndEnd) {
    Burst b(/*playOnStart=*/true);
    b.Run(0.05);
    ASSERT_EQ(b.burst->Particles().size(), 40u);
    for (const auto& p : b.burst->Particles()) {
        EXPECT_GT(p.velocity.y, 0.0f) << "thrown upwards";
        EXPECT_FLOAT_EQ(b.burst->ParticleColor(p).a, 1.0f);
    }
    b.Run(1.2);
    ASSERT_FALSE(b.burst->Particles().empty());
    for (const auto& p : b.burst->Particles()) {
        EXPECT_LT(p.velocity.y, 0.0f) << "falling by now";
        EXPECT_LT(b.burst->ParticleColor(p).a, 1.0f) << "fading in the last third";
    }
    b.Run(0.5);
    EXPECT_FALSE(b.burst->IsPlaying());
}

TEST(ParticleBurstTest, WaitsForPlayAndRepeatsItsBurstToTheBit) {
    Burst idle(/*playOnStart=*/false);
    idle.Run(0.1);
    EXPECT_FALSE(idle.burst->IsPlaying());
    idle.burst->Play();
    idle.burst->Play();
    EXPECT_EQ(idle.burst->Particles().size(), 80u) << "a second burst joins the first";

    Burst a(true), b(true);
    a.Run(0.5);
    b.Run(0.5);
    ASSERT_EQ(a.burst->Particles().size(), b.burst->Particles().size());
    for (std::size_t k = 0; k < a.burst->Particles().size(); ++k)
        EXPECT_EQ(a.burst->Particles()[k].position, b.burst->Particles()[k].position);
}

}  // namespace
}  // namespace echo
