// One physics step of a course of 2,000 static boxes (a grid of platforms at varying heights, with a
// few trigger pick-ups) with the player (a capsule body driven by velocity, plus its 0.2-unit probe
// ray every step) and N ghost stand-ins: kinematic capsules on the "Ghost" layer moved along a path
// every step, each casting its own 0.2-unit ray down. Ghosts touch nothing (replays only); the
// player's ray skips its own "IgnoreRaycast" layer. Reports microseconds per step for N = 0..1000.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

using namespace echo;

constexpr int kGridX = 50;
constexpr int kGridZ = 40;  // 50 x 40 = 2,000 platforms
constexpr float kSpacing = 4.0f;
constexpr int kGhostLayer = 9;

float PlatformTop(int x, int z) {
    return 0.25f + 0.5f * static_cast<float>((x * 7 + z * 3) % 5);
}

glm::vec3 GhostPosition(int ghost, int step) {
    // Each ghost runs its own circle on its own platform, feet 0.05 above the top.
    const float cx = kSpacing * static_cast<float>(ghost % kGridX);
    const float cz = kSpacing * static_cast<float>((ghost / kGridX) % kGridZ);
    const float angle = 0.07f * static_cast<float>(step) + 0.37f * static_cast<float>(ghost);
    const int x = ghost % kGridX;
    const int z = (ghost / kGridX) % kGridZ;
    return {cx + 1.0f * std::cos(angle), PlatformTop(x, z) + 0.05f, cz + 1.0f * std::sin(angle)};
}

struct Course {
    ManualClock clock{0.02};
    World world{&clock};
    PhysicsWorld physics;
    Object* player = nullptr;
    Object* probe = nullptr;
    Rigidbody* playerBody = nullptr;
    std::vector<Object*> ghosts;
    int step = 0;

    explicit Course(int ghostCount) {
        DefineLayer(kGhostLayer, "Ghost");
        physics.Attach(world);
        for (int layer = 0; layer < kLayerCount; ++layer) physics.SetLayerCollision(kGhostLayer, layer, false);
        for (int x = 0; x < kGridX; ++x) {
            for (int z = 0; z < kGridZ; ++z) {
                Object* o = world.CreateObject("Platform");
                o->GetTransform().SetWorldPosition(
                    {kSpacing * static_cast<float>(x), PlatformTop(x, z) - 0.25f, kSpacing * static_cast<float>(z)});
                o->GetTransform().SetLocalScale({3.0f, 0.5f, 3.0f});
                o->AddComponent<BoxCollider>();
            }
        }
        for (int i = 0; i < 20; ++i) {
            Object* star = world.CreateObject("Star");
            star->GetTransform().SetWorldPosition({kSpacing * static_cast<float>(i * 2), 3.0f, 2.0f});
            auto* sphere = star->AddComponent<SphereCollider>();
            sphere->isTrigger = true;
            sphere->radius = 0.5f;
        }
        player = world.CreateObject("Player");
        player->SetLayer(kIgnoreRaycastLayer);
        player->GetTransform().SetWorldPosition({0.0f, PlatformTop(0, 0) + 0.01f, 0.0f});
        auto* capsule = player->AddComponent<CapsuleCollider>();
        capsule->center = {0, 1, 0};
        capsule->radius = 0.35f;
        capsule->height = 2.0f;
        playerBody = player->AddComponent<Rigidbody>();
        playerBody->freezeRotation = true;
        probe = world.CreateObject("Probe");
        probe->SetParent(player, false);
        probe->GetTransform().SetLocalPosition({0, 0.1f, 0});
        for (int i = 0; i < ghostCount; ++i) {
            Object* ghost = world.CreateObject("Ghost");
            ghost->SetLayer(kGhostLayer);
            ghost->GetTransform().SetWorldPosition(GhostPosition(i, 0));
            auto* ghostCapsule = ghost->AddComponent<CapsuleCollider>();
            ghostCapsule->center = {0, 1, 0};
            ghostCapsule->radius = 0.35f;
            ghostCapsule->height = 2.0f;
            ghost->AddComponent<Rigidbody>()->isKinematic = true;
            ghosts.push_back(ghost);
        }
        for (int i = 0; i < 10; ++i) Step();  // settle: everything registered, the player standing
    }

    /// One physics step with the game's per-step work: move the ghosts, drive the player, cast the rays.
    int Step() {
        ++step;
        int hits = 0;
        for (std::size_t i = 0; i < ghosts.size(); ++i) {
            Object* ghost = ghosts[i];
            ghost->GetTransform().SetWorldPosition(GhostPosition(static_cast<int>(i), step));
            const glm::vec3 feet = ghost->GetTransform().WorldPosition() + glm::vec3(0, 0.1f, 0);
            hits += physics.Raycast(feet, {0, -0.2f, 0}, 0.2f, ~((1u << kIgnoreRaycastLayer) | (1u << kGhostLayer)))
                        .has_value();
        }
        // Walks back and forth over the first platform.
        const float vx = (step / 50) % 2 ? -1.0f : 1.0f;
        playerBody->SetVelocity({vx, playerBody->Velocity().y, 0.0f});
        hits += physics.Raycast(probe->GetTransform().WorldPosition(), {0, -0.2f, 0}, 0.2f).has_value();
        world.Frame();
        return hits;
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    long long hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) hits += course.Step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["colliders"] = static_cast<double>(course.physics.ColliderCount());
    // A plain number: microseconds of wall time per step (a rate counter would print it as "s").
    state.counters["us_per_step"] = seconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["ray_hits_per_step"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The ghosts' probe rays of one step alone (no placement, no step): how much of a step the rays are.
void BM_GhostProbeRays(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    std::vector<glm::vec3> feet;
    for (Object* ghost : course.ghosts) feet.push_back(ghost->GetTransform().WorldPosition() + glm::vec3(0, 0.1f, 0));
    const std::uint32_t mask = ~((1u << kIgnoreRaycastLayer) | (1u << kGhostLayer));
    long long hits = 0;
    for (auto _ : state) {
        for (const glm::vec3& from : feet) hits += course.physics.Raycast(from, {0, -0.2f, 0}, 0.2f, mask).has_value();
    }
    state.counters["ray_hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GhostProbeRays)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The probe ray alone over the 2,000-box course (with 1,000 ghosts in the tree).
void BM_ProbeRay(benchmark::State& state) {
    Course course(static_cast<int>(state.range(0)));
    const glm::vec3 from = course.probe->GetTransform().WorldPosition();
    for (auto _ : state) benchmark::DoNotOptimize(course.physics.Raycast(from, {0, -0.2f, 0}, 0.2f));
}
BENCHMARK(BM_ProbeRay)->Arg(0)->Arg(1000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
