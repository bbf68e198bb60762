// The moving and timed pieces through a headless world on the fixture course: a lift carries its
// rider without sliding, a drop platform falls its delay after being stood on and comes back, a
// piston and a sweeper knock the player away, a bounce pad throws it to its height, a retry or a
// continue puts every piece back, and the same inputs give the same motion bit for bit.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/level/bounce_pad.h"
#include "game/level/drop_platform.h"
#include "game/level/moving_platform.h"
#include "game/level/piece_boost.h"
#include "game/level/piston.h"
#include "game/level/player_anim.h"
#include "game/level/player_game.h"
#include "game/level/sweeper.h"
#include "platform/render/draw_batcher.h"
#include "platform/render/render_registry.h"
#include "tests/game/level/pieces_world.h"

namespace echo::game {
namespace {

using test::PiecesWorld;

glm::vec3 Flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

bool SameBits(glm::vec3 a, glm::vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct CarryCase {
    const char* name;
    std::vector<glm::vec3> path;
    bool loop;
};

TEST(MovingPlatform, CarriesItsRiderWithoutSlidingAlongEveryKindOfPath) {
    const CarryCase cases[] = {
        {"across and back", {{6, 0, 0}}, false},
        {"up and down", {{0, 4, 0}}, false},
        {"a diagonal climb", {{4, 2, 5}}, false},
        {"round a square", {{5, 0, 0}, {5, 0, 5}, {0, 0, 5}}, true},
    };
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.name);
        PiecesWorld w;
        auto* lift = w.Piece<MovingPlatform>("Lift");
        ASSERT_NE(lift, nullptr);
        lift->path = c.path;
        lift->loop = c.loop;
        const glm::vec3 offset{0.8f, 0.0f, -0.6f};
        w.AddPlayer(w.PositionOf(w.At("Lift")) + offset);
        w.rig.Run(0.1);
        ASSERT_TRUE(w.rig.walker->IsGrounded());
        float worst = 0.0f;
        // Two whole trips: waits, starts, stops and turns all pass under the rider's feet.
        w.rig.Run(2.0 * lift->CycleSeconds(), [&](int) {
            worst = std::max(worst, glm::length(w.Feet() - w.PositionOf(w.At("Lift")) - offset));
            EXPECT_TRUE(w.rig.walker->IsGrounded());
        });
        EXPECT_LT(worst, 2e-3f) << "the rider keeps its place on the platform";
    }
}

TEST(MovingPlatform, ARiderWalksOnItAndAJumpOffTakesItsMotionAlong) {
    PiecesWorld w;
    auto* lift = w.Piece<MovingPlatform>("Lift");
    lift->waitTime = 0.0f;
    lift->path = {{30, 0, 0}};
    w.AddPlayer(w.PositionOf(w.At("Lift")));
    w.rig.Run(0.5);
    // Walking forward (+Z) across the platform while it moves along +X.
    const glm::vec3 before = w.Feet() - w.PositionOf(w.At("Lift"));
    w.rig.input->vertical = 1.0f;
    w.rig.Run(0.2);
    w.rig.input->vertical = 0.0f;
    w.rig.Run(0.1);
    const glm::vec3 walked = w.Feet() - w.PositionOf(w.At("Lift")) - before;
    EXPECT_NEAR(walked.x, 0.0f, 1e-3f) << "no drift across the way it moves";
    EXPECT_GT(walked.z, 1.0f);
    EXPECT_LT(glm::length(Flat(w.rig.walker->GetVelocity())), 1e-3f) << "standing still on it reads as still";
    // A standing jump: in the air it still moves with the platform's 3 m/s.
    w.rig.input->jump = true;
    w.rig.Run(0.1);
    w.rig.input->jump = false;
    ASSERT_FALSE(w.rig.walker->IsGrounded());
    EXPECT_NEAR(w.rig.body->Velocity().x, 3.0f, 0.05f);
    w.rig.Run(0.7);
    EXPECT_TRUE(w.rig.walker->IsGrounded()) << "it lands back on the platform";
    EXPECT_LT(std::fabs(w.Feet().x - w.PositionOf(w.At("Lift")).x - before.x), 0.1f);
}

TEST(MovingPlatform, ARiderStandingStillOnItStandsInTheAnimationToo) {
    PiecesWorld w;
    w.Piece<MovingPlatform>("Lift")->waitTime = 0.0f;
    w.AddPlayer(w.PositionOf(w.At("Lift")));
    auto* anim = w.rig.player->AddComponent<PlayerAnim>();
    w.rig.Run(1.0);
    ASSERT_GT(glm::length(Flat(w.rig.body->Velocity())), 2.9f) << "carried at the platform's 3 m/s";
    EXPECT_LT(anim->speed, 1e-3f);
    EXPECT_TRUE(anim->isIdle);
    w.rig.input->vertical = 1.0f;
    w.rig.Run(0.2);
    EXPECT_NEAR(anim->speed, w.rig.walker->movementSpeed, 1e-3f) << "running on it at its own pace";
}

TEST(Sweeper, ARiderOnTheTurningBarGoesRoundWithIt) {
    PiecesWorld w;
    auto* sweeper = w.Piece<Sweeper>("Sweeper");
    sweeper->pushSpeed = 0.0f;  // on top of the bar, never caught by it
    const glm::vec3 pivot = w.PositionOf(w.At("Sweeper"));
    w.AddPlayer(pivot + glm::vec3(3.0f, 1.2f, 0.0f));
    w.rig.Run(0.05);
    ASSERT_TRUE(w.rig.walker->IsGrounded());
    const glm::vec3 start = w.Feet() - pivot;
    w.rig.Run(1.0);  // about a quarter turn
    const glm::vec3 now = w.Feet() - pivot;
    EXPECT_NEAR(glm::length(Flat(now)), glm::length(Flat(start)), 0.01f) << "no drift outward";
    const float turned = std::atan2(-now.z, now.x) - std::atan2(-start.z, start.x);
    EXPECT_NEAR(glm::degrees(turned), 90.0f * 1.0f, 3.0f);
}

TEST(DropPlatform, FallsItsDelayAfterBeingStoodOnAndComesBackAfterItsReturnTime) {
    PiecesWorld w;
    auto* drop = w.Piece<DropPlatform>("Drop");
    ASSERT_NE(drop, nullptr);
    Object* platform = w.At("Drop");
    const glm::vec3 home = w.PositionOf(platform);
    // Nobody on it: it stays.
    w.AddPlayer(w.PositionOf(w.At("DropLanding")));
    w.rig.Run(3.0);
    EXPECT_FALSE(drop->Triggered());
    EXPECT_TRUE(SameBits(w.PositionOf(platform), home));

    w.rig.player->GetTransform().SetWorldPosition(home);
    const double stoodAt = drop->PieceTime() + 0.02;
    double fellAt = -1.0, backAt = -1.0;
    bool riderFell = false;
    w.rig.Run(4.0, [&](int) {
        const double t = drop->PieceTime();
        if (fellAt < 0.0 && w.PositionOf(platform).y < home.y - 1e-4f) fellAt = t;
        if (fellAt >= 0.0 && backAt < 0.0 && SameBits(w.PositionOf(platform), home)) backAt = t;
        if (fellAt >= 0.0 && t - fellAt > 0.6 && !riderFell) {
            riderFell = w.Feet().y < home.y - 1.0f;
            // Out of the way before it returns.
            w.rig.player->GetTransform().SetWorldPosition(w.PositionOf(w.At("DropLanding")));
        }
    });
    EXPECT_NEAR(fellAt - stoodAt, 0.5, 0.041) << "falls dropDelay after the first step onto it";
    EXPECT_TRUE(riderFell) << "a rider goes down with it";
    EXPECT_NEAR(backAt - fellAt, 2.0, 0.041) << "back returnTime after the drop";
    EXPECT_FALSE(drop->Triggered()) << "ready to fall again";
    EXPECT_TRUE(drop->HasReturn());

    // And it does, once stood on again.
    w.rig.player->GetTransform().SetWorldPosition(home);
    w.rig.Run(0.8);
    EXPECT_LT(w.PositionOf(platform).y, home.y - 0.05f);
}

TEST(Piston, KnocksAPlayerInFrontAlongItsStrokeAndLeavesOneBehindIt) {
    struct Case {
        const char* name;
        glm::vec3 offset;  // from the piston's rest place
        bool knocked;
    };
    const Case cases[] = {
        {"in front, in the stroke", {0.3f, 0.0f, 1.6f}, true},
        {"behind it", {0.0f, 0.0f, -2.6f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PiecesWorld w;
        const glm::vec3 rest = w.PositionOf(w.At("Piston"));
        w.AddPlayer(rest + c.offset);
        float most = 0.0f;
        bool airborne = false;
        w.rig.Run(0.8, [&](int) {
            most = std::max(most, w.rig.body->Velocity().z);
            airborne = airborne || w.Feet().y > 0.3f;
        });
        if (c.knocked) {
            // At least the knock's speed: a head that moves faster shoves the player clear at its own.
            EXPECT_GE(most, 9.0f);
            EXPECT_TRUE(airborne);
            EXPECT_GT(w.Feet().z - (rest.z + c.offset.z), 3.0f);
        } else {
            EXPECT_LT(most, 0.5f);
            EXPECT_NEAR(w.Feet().z, rest.z + c.offset.z, 0.05f);
        }
    }
}

TEST(Sweeper, KnocksAPlayerInItsWayAlongTheBarsMotion) {
    PiecesWorld w;
    const glm::vec3 pivot = w.PositionOf(w.At("Sweeper"));
    // A quarter turn ahead of the bar (which lies along X and turns toward -Z at +90 degrees/s).
    w.AddPlayer(pivot + glm::vec3(0.0f, 0.0f, -3.0f));
    glm::vec3 knock{0.0f};
    w.rig.Run(1.2, [&](int) {
        const glm::vec3 v = w.rig.body->Velocity();
        if (glm::length(Flat(v)) > glm::length(Flat(knock))) knock = v;
    });
    EXPECT_NEAR(glm::length(Flat(knock)), 10.0f, 0.5f);
    EXPECT_LT(knock.x, -9.0f) << "along the bar's motion at the player";
    EXPECT_GT(glm::length(Flat(w.Feet() - pivot)), 4.0f) << "thrown clear";
}

TEST(BouncePad, ThrowsThePlayerToItsHeightAndKeepsTheWayItWasGoing) {
    for (float height : {2.0f, 4.0f, 7.0f}) {
        SCOPED_TRACE(height);
        PiecesWorld w;
        w.Piece<BouncePad>("Pad")->bounceHeight = height;
        const glm::vec3 pad = w.PositionOf(w.At("Pad"));
        w.AddPlayer(pad + glm::vec3(0.0f, 0.5f, 0.0f));
        float top = -1e9f;
        w.rig.Run(2.0, [&](int) { top = std::max(top, w.Feet().y); });
        EXPECT_NEAR(top - pad.y, height, 0.05f);
    }
    // Running onto it from the floor behind: it still runs forward up in the air.
    PiecesWorld w;
    const glm::vec3 pad = w.PositionOf(w.At("Pad"));
    w.AddPlayer(pad + glm::vec3(0.0f, 0.0f, -4.0f));
    w.rig.input->vertical = 1.0f;
    float top = -1e9f, speedAtTop = 0.0f;
    w.rig.Run(1.2, [&](int) {
        if (w.Feet().y > top) {
            top = w.Feet().y;
            speedAtTop = w.rig.body->Velocity().z;
        }
    });
    EXPECT_GT(top - pad.y, 3.5f);
    EXPECT_GT(speedAtTop, 6.0f);
}

TEST(BouncePad, LaunchSpeedReachesTheHeightInTheWalkersSteps) {
    for (float h : {1.0f, 4.0f, 10.0f}) {
        const float dt = 0.02f, g = 30.0f;
        float v = BouncePad::LaunchSpeed(h, g, dt), y = 0.0f, top = 0.0f;
        y += v * dt;  // the launch step moves at the launch speed
        for (int k = 0; k < 400 && v > 0.0f; ++k) {
            v -= g * dt;
            y += v * dt;
            top = std::max(top, y);
        }
        EXPECT_NEAR(top, h, 0.02f) << h;
    }
    EXPECT_EQ(BouncePad::LaunchSpeed(-1.0f, 30.0f, 0.02f), 0.0f);
    EXPECT_EQ(BouncePad::LaunchSpeed(NAN, 30.0f, 0.02f), 0.0f);
}

/// Runs count physics steps, calling each() after every one (frames and steps need not line up).
template <class F>
void RunSteps(PiecesWorld& w, int count, F&& each) {
    World& world = w.rig.GetWorld();
    for (int k = 0; k < count; ++k) {
        const std::uint64_t before = world.PhysicsStepCount();
        while (world.PhysicsStepCount() == before) world.Frame();
        each();
    }
}

/// Every piece's placement, in a fixed order.
std::vector<glm::vec3> PiecePlaces(const PiecesWorld& w) {
    std::vector<glm::vec3> out;
    for (const char* name : {"Lift", "Drop", "Piston", "Sweeper"}) {
        const Transform& t = w.At(name)->GetTransform();
        out.push_back(t.WorldPosition());
        const glm::quat q = t.WorldRotation();
        out.emplace_back(q.x, q.y, q.z);
    }
    return out;
}

TEST(TimedPieces, RetryAndContinuePutEveryPieceBackAndReplayTheSameMotion) {
    PiecesWorld w;
    w.AddPlayer(w.PositionOf(w.At("Drop")));  // sets the drop platform off
    const std::vector<glm::vec3> atStart = PiecePlaces(w);
    std::vector<std::vector<glm::vec3>> firstRun;
    RunSteps(w, 75, [&] { firstRun.push_back(PiecePlaces(w)); });
    EXPECT_LT(w.PositionOf(w.At("Drop")).y, -0.5f) << "the drop platform has fallen";
    EXPECT_NE(PiecePlaces(w), atStart);

    // What retry and checkpoint continue raise.
    w.rig.player->GetTransform().SetWorldPosition(w.PositionOf(w.At("DropLanding")));
    PlayerGame::OnPlayerContinue().Raise();
    EXPECT_EQ(PiecePlaces(w), atStart);
    EXPECT_FALSE(w.Piece<DropPlatform>("Drop")->Triggered());
    EXPECT_EQ(w.Piece<Piston>("Piston")->PieceTime(), 0.0);
    // Without a rider the drop stays; the rest moves exactly as in the first run.
    std::vector<std::vector<glm::vec3>> secondRun;
    RunSteps(w, 75, [&] { secondRun.push_back(PiecePlaces(w)); });
    ASSERT_EQ(secondRun.size(), firstRun.size());
    for (size_t k = 0; k < firstRun.size(); ++k) {
        for (size_t i : {0, 1, 4, 5, 6, 7}) EXPECT_TRUE(SameBits(secondRun[k][i], firstRun[k][i])) << k << " " << i;
        EXPECT_TRUE(SameBits(secondRun[k][2], atStart[2])) << "the drop platform waits for a rider";
    }
}

TEST(TimedPieces, TheSameInputsGiveTheSameMotionBitForBit) {
    auto trace = [] {
        PiecesWorld w;
        w.AddPlayer(w.PositionOf(w.At("Lift")));
        w.rig.input->vertical = 0.6f;
        std::vector<glm::vec3> out;
        RunSteps(w, 250, [&] {
            for (const glm::vec3& p : PiecePlaces(w)) out.push_back(p);
            out.push_back(w.Feet());
        });
        return out;
    };
    const std::vector<glm::vec3> a = trace(), b = trace();
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(SameBits(a[k], b[k])) << k;
}

TEST(TimedPieces, SweptBoundsHoldTheWholeMotion) {
    PiecesWorld w;
    w.rig.Run(0.05);
    const PieceBounds lift = w.Piece<MovingPlatform>("Lift")->SweptBounds();
    EXPECT_NEAR(lift.lo.x, -2.0f, 1e-3f);
    EXPECT_NEAR(lift.hi.x, 8.0f, 1e-3f);  // 4 m wide, 6 m of travel
    EXPECT_NEAR(lift.lo.y, -0.5f, 1e-3f);
    EXPECT_NEAR(lift.hi.y, 0.0f, 1e-3f);
    const PieceBounds sweeper = w.Piece<Sweeper>("Sweeper")->SweptBounds();
    const glm::vec3 pivot = w.PositionOf(w.At("Sweeper"));
    EXPECT_NEAR(sweeper.hi.x - pivot.x, 4.0f, 0.05f);  // half the 8 m bar
    EXPECT_NEAR(pivot.z - sweeper.lo.z, 4.0f, 0.05f);
    const PieceBounds piston = w.Piece<Piston>("Piston")->SweptBounds();
    EXPECT_NEAR(piston.hi.z - piston.lo.z, 0.8f + 3.0f, 0.01f);
}

}  // namespace
}  // namespace echo::game

namespace echo::game {
namespace {

/// The instances the batcher hands out in groups, and how many draws that makes.
struct Draws {
    std::size_t groups = 0;
    std::size_t instances = 0;
};
Draws Count(const std::vector<DrawGroup>& groups) {
    Draws d{groups.size(), 0};
    for (const DrawGroup& g : groups) d.instances += g.instances.size();
    return d;
}

TEST(TimedPieces, TheBoostIsTheFastestAPieceMovesThePlayerBeyondItsOwnRunAndJump) {
    PiecesWorld w;
    w.AddPlayer({0.0f, 0.0f, -30.0f});
    w.rig.Run(0.05);
    const WalkerController& walker = *w.rig.walker;
    // The piston's head peaks at 1.5 x 3 m / 0.3 s = 15 m/s (eased stroke) and throws 10% faster;
    // that beats the lift's 3 m/s carry and the sweeper's 10 m/s knock.
    PieceBoost boost = PieceBoostOf(*w.course, walker, 0.02f);
    EXPECT_NEAR(boost.run, 1.1f * 15.0f - walker.movementSpeed, 0.05f);
    EXPECT_NEAR(boost.rise, BouncePad::LaunchSpeed(4.0f, walker.gravity, 0.02f), 1e-4f) << "the bounce pad";
    // Without the piston and the pad: the sweeper's tip (8 m bar at 90 degrees/s) carries fastest.
    w.Piece<Piston>("Piston")->travel = glm::vec3(0.0f);
    w.Piece<Piston>("Piston")->pushSpeed = 0.0f;
    w.Piece<Piston>("Piston")->pushLift = 0.0f;
    w.Piece<BouncePad>("Pad")->bounceHeight = 0.0f;
    w.Piece<MovingPlatform>("Lift")->path = {{0, 4, 6}};  // climbing at 3 m/s along a 4-up, 6-across leg
    boost = PieceBoostOf(*w.course, walker, 0.02f);
    EXPECT_NEAR(boost.run, 3.14159f / 2.0f * 4.0f, 0.01f);
    EXPECT_NEAR(boost.rise, walker.jumpSpeed + 3.0f * 4.0f / std::sqrt(52.0f), 0.02f) << "a jump off the rising lift";
}

TEST(TimedPieces, MovingPiecesShareInstancedDrawsHoweverManyThereAre) {
    auto draws = [](int extraLifts) {
        PiecesWorld w;
        Object* lift = w.At("Lift");
        for (int k = 0; k < extraLifts; ++k)
            w.rig.GetWorld().Instantiate(*lift, glm::vec3(0.0f, 5.0f + k, 30.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        DrawBatcher batcher;
        w.rig.Run(1.5, [&](int) { batcher.Update(RenderRegistry::Of(w.rig.GetWorld())); });
        return std::pair{Count(batcher.DynamicGroups()), Count(batcher.StaticGroups())};
    };
    const auto [fewMoving, fewStill] = draws(0);
    const auto [manyMoving, manyStill] = draws(20);
    // Every moving piece (lift, piston, sweeper: bodies, rims, rods, bars) is drawn each frame,
    // but in one instanced draw per look: twenty more lifts add instances, not draws.
    EXPECT_GT(fewMoving.instances, 0u);
    EXPECT_EQ(manyMoving.groups, fewMoving.groups);
    EXPECT_EQ(manyMoving.instances, fewMoving.instances + 20u * 2u);
    EXPECT_LE(fewMoving.groups, 6u);
    // A drop platform nobody stood on and the bounce pad stay with the still geometry.
    EXPECT_EQ(manyStill.instances, fewStill.instances);
    EXPECT_GE(fewStill.instances, 3u);
}

}  // namespace
}  // namespace echo::game
