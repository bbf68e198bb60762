// Ghost playback: the 0.1 s ticks through a record, the glide and the jump, the animation it
// drives, the body and label it picks at start, and the outcome events at the last sample.

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "tests/game/ghost/ghost_playback_world.h"

namespace echo::game::test {
namespace {

using GhostPlayerTest = GhostWorld;

// What the outcome events saw, in order, with the label each ghost showed then.
struct Outcomes {
    std::vector<std::string> seen;
    SubscriptionId finished, success, death;
    Outcomes() {
        finished = GhostPlayer::OnGhostFinished().Subscribe([this] { seen.push_back("finished"); });
        success = GhostPlayer::OnGhostSuccess().Subscribe([this](const GhostData& gd, GhostPlayer& gp) {
            // gd.nick is the record's own name, while the label shows the one picked at start: a
            // record called Path with Ana as its label gives "success Path Ana".
            seen.push_back("success " + gd.nick + " " + gp.txtNick->text);
        });
        death = GhostPlayer::OnGhostDeath().Subscribe([this](const GhostData& gd, GhostPlayer& gp) {
            seen.push_back("death " + gd.nick + " " + gp.txtNick->text);
        });
    }
    // The events are reached through static calls and outlast this object. Without unsubscribing,
    // the next case's ghost would call handlers that write to a destroyed vector.
    ~Outcomes() {
        GhostPlayer::OnGhostFinished().Unsubscribe(finished);
        GhostPlayer::OnGhostSuccess().Unsubscribe(success);
        GhostPlayer::OnGhostDeath().Unsubscribe(death);
    }
};

TEST_F(GhostPlayerTest, LastSampleRaisesTheOutcomeOfTheRecordsTypeThenRemovesTheGhost) {
    struct Case {
        const char* type;
        std::vector<std::string> expected;
    };
    // The type is matched to the letter: "Success" with a capital raises the finish event alone,
    // as "-" does. Where a typed outcome follows, the finish event comes first.
    const Case cases[] = {
        {"success", {"finished", "success Path Ana"}},
        {"fail", {"finished", "death Path Ana"}},
        {"-", {"finished"}},
        {"Success", {"finished"}},
    };
    Generator({"Ana"}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Outcomes outcomes;
        // One sample: the first tick reads it as the last; the ghost never moves.
        GhostRig rig = MakeGhost(PathRecord({{3.0f, 0.0f, 0.0f}}, c.type), 0, {1.0f, 2.0f, 3.0f});
        // The raw rig.root must not be read once the ghost is removed, whereas a Ref turns null,
        // so the removal can be checked through it.
        Ref<Object> root(rig.root);
        ASSERT_TRUE(NextTick(rig));
        EXPECT_EQ(outcomes.seen, c.expected);
        EXPECT_EQ(root.Get(), nullptr) << "removed at the end of the tick's frame";
    }
}

// The ghost starts at index 2 of five samples, so three ticks read samples 2, 3 and 4. idxGhost is
// the next sample to read: after the first tick it is 3 while the target is sample 2, at x = 3.
TEST_F(GhostPlayerTest, TicksEvery100msFromTheStartIndexUntilTheLastSample) {
    GhostRig rig = MakeGhost(FixtureRecord("short_success.json"), 2);
    Ref<Object> root(rig.root);
    Frames(5);  // 0.08 s: no tick yet
    EXPECT_EQ(rig.ghost->idxGhost, 2);
    EXPECT_EQ(rig.ghost->targetPos, glm::vec3(0.0f));
    ASSERT_TRUE(NextTick(rig));
    EXPECT_EQ(rig.ghost->idxGhost, 3);
    EXPECT_FLOAT_EQ(rig.ghost->targetPos.x, 3.0f);
    EXPECT_FLOAT_EQ(rig.ghost->targetRot.y, 1.0f);
    EXPECT_FLOAT_EQ(rig.ghost->targetRot.w, 0.0f);
    const double firstTick = world.GameTime();
    ASSERT_TRUE(NextTick(rig));
    // 0.1 s is 6.25 frames and a tick falls on a whole frame, so two ticks lie 6 or 7 frames
    // apart: 0.096 or 0.112 s. Both fit the tolerance; 5 or 8 frames would not.
    EXPECT_NEAR(world.GameTime() - firstTick, 0.1, 0.016);
    EXPECT_EQ(rig.ghost->idxGhost, 4);
    ASSERT_TRUE(NextTick(rig));  // reads sample 4, the last
    EXPECT_EQ(root.Get(), nullptr);
}

TEST_F(GhostPlayerTest, StartIndexBeyondTheRecordEndsTheGhostAtItsLastSample) {
    Outcomes outcomes;
    GhostRig rig = MakeGhost(FixtureRecord("short_success.json"), 40);
    Ref<Object> root(rig.root);
    ASSERT_TRUE(NextTick(rig));
    EXPECT_EQ(outcomes.seen.front(), "finished");
    EXPECT_EQ(root.Get(), nullptr);
}

// 200 frames are 3.2 s, time for some thirty ticks. An empty record has no last sample to reach,
// so the ghost stays in the world, which is also why rig may still be read at the end.
TEST_F(GhostPlayerTest, RecordWithoutSamplesHoldsStillAndNeverFinishes) {
    Outcomes outcomes;
    GhostRig rig = MakeGhost(PathRecord({}), 0, {2.0f, 0.0f, 0.0f});
    Frames(200);
    EXPECT_TRUE(outcomes.seen.empty());
    EXPECT_TRUE(rig.ghost->playing);
    EXPECT_EQ(rig.root->GetTransform().WorldPosition(), glm::vec3(2.0f, 0.0f, 0.0f));
}

TEST_F(GhostPlayerTest, GlidesTowardTheTargetWithTheHeightFollowingTwiceAsFast) {
    GhostRig rig = MakeGhost(PathRecord({{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}}));
    ASSERT_TRUE(NextTick(rig));
    // The tick's frame already glides: t = 5 × 0.016 = 0.08, the height by 0.16.
    const glm::vec3 p = rig.root->GetTransform().WorldPosition();
    EXPECT_NEAR(p.x, 0.08f, 1e-5f);
    EXPECT_NEAR(p.y, 0.16f, 1e-5f);
    EXPECT_NEAR(rig.ghost->d_position.x, 0.08f, 1e-5f);
    world.Frame();
    // A frame covers 0.08 of the distance that is left: 0.92 remains after the first, so x becomes
    // 0.08 + 0.0736 = 0.1536.
    EXPECT_NEAR(rig.root->GetTransform().WorldPosition().x, 0.08f + 0.92f * 0.08f, 1e-5f);
}

TEST_F(GhostPlayerTest, LongFramesCapTheGlideAt045AndTheHeightAt09) {
    // 5 × 0.1 would give 0.5, above the cap of 0.45. On the way from 0 to 2 that makes x = 0.9 and
    // the height, at twice the share, 1.8.
    clock.SetFrameSeconds(0.1);
    GhostRig rig = MakeGhost(PathRecord({{2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, {2.0f, 2.0f, 0.0f}}));
    ASSERT_TRUE(NextTick(rig));
    const glm::vec3 p = rig.root->GetTransform().WorldPosition();
    EXPECT_NEAR(p.x, 0.9f, 1e-5f);
    EXPECT_NEAR(p.y, 1.8f, 1e-5f);
}

TEST_F(GhostPlayerTest, TargetsEightUnitsOrMoreAwayAreJumpedToAndKeepTheLastGlide) {
    // Sample 1 is 12 units on from sample 0: a respawn, replayed as a jump.
    GhostRig rig = MakeGhost(FixtureRecord("teleport_fail.json"));
    ASSERT_TRUE(NextTick(rig));
    glm::vec3 glide = rig.ghost->d_position;
    // Runs up to the frame in which idxGhost advances, saving d_position before each step, so
    // glide ends as the value from just before the jump. Sample 1 must not be the fixture's last,
    // or the ghost would be gone by then.
    for (const std::int32_t before = rig.ghost->idxGhost; rig.ghost->idxGhost == before;) {
        glide = rig.ghost->d_position;  // what the frame before the jump glided
        world.Frame();
    }
    EXPECT_GT(glide.x, 0.0f);
    EXPECT_EQ(rig.root->GetTransform().WorldPosition(), glm::vec3(1.0f, 0.0f, 12.0f));
    EXPECT_EQ(rig.ghost->d_position, glide) << "a jump keeps the last glide's displacement";
    EXPECT_FLOAT_EQ(rig.anim->GetFloat("speed"), glm::length(glide) * 7.5f);
}

TEST_F(GhostPlayerTest, StartingFarFromTheFirstSampleJumpsNearGlides) {
    const struct {
        // The first sample is at x = 1. From -7 the distance is exactly 8 and the ghost jumps;
        // from -6.9 it is 7.9 and the first frame glides to about -6.27. The limit itself counts
        // as a jump.
        glm::vec3 created;
        bool jumps;
    } cases[] = {{{-7.0f, 0.0f, 0.0f}, true}, {{-6.9f, 0.0f, 0.0f}, false}};
    for (const auto& c : cases) {
        GhostRig rig = MakeGhost(FixtureRecord("short_success.json"), 0, c.created);
        ASSERT_TRUE(NextTick(rig));
        const glm::vec3 p = rig.root->GetTransform().WorldPosition();
        EXPECT_EQ(p == glm::vec3(1.0f, 0.0f, 0.0f), c.jumps) << c.created.x << " -> " << p.x;
        world.Destroy(rig.root);
        world.Frame();
    }
}

TEST_F(GhostPlayerTest, SampleAtTheOriginCountsAsNoTarget) {
    GhostRig rig =
        MakeGhost(PathRecord({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}), 0, {3.0f, 0.0f, 0.0f});
    ASSERT_TRUE(NextTick(rig));
    Frames(3);
    // A zero targetPos stands for no target, so a sample at exactly (0, 0, 0) is ignored. A glide
    // would have taken x from 3 to 2.76 in its first frame.
    EXPECT_EQ(rig.root->GetTransform().WorldPosition(), glm::vec3(3.0f, 0.0f, 0.0f));
}

TEST_F(GhostPlayerTest, GlideTurnsTowardTheSampleHeadingTheShorterWayRound) {
    // Sample 1 of the fixture faces +X (ry = rw = 0.707); after many frames the ghost faces it too.
    GhostRig rig = MakeGhost(FixtureRecord("short_success.json"));
    ASSERT_TRUE(NextTick(rig));
    ASSERT_TRUE(NextTick(rig));
    const glm::quat q = rig.root->GetTransform().WorldRotation();
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    // At the sample's heading y and w are equal, so w above y shows a turn still under way. Going
    // the long way round would have made y negative.
    EXPECT_GT(q.y, 0.0f);
    EXPECT_GT(q.w, q.y) << "part of the way, not at once";
}

TEST_F(GhostPlayerTest, AnimationFollowsTheGlideAndTheProbesWaterFlag) {
    GhostRig rig = MakeGhost(FixtureRecord("swim.json"), 0, {0.0f, -0.5f, 0.9f});
    world.Frame();
    EXPECT_TRUE(rig.anim->GetBool("isIdle"));
    EXPECT_FALSE(rig.anim->GetBool("isRunning"));
    rig.probe->raycastHitWater = true;
    ASSERT_TRUE(NextTick(rig));  // 0.1 away: glides 0.008, below the running step
    EXPECT_TRUE(rig.ghost->isIdle);
    EXPECT_TRUE(rig.anim->GetBool("isSwimming"));
    ASSERT_TRUE(NextTick(rig));  // about 0.5 away: glides 0.04 a frame
    EXPECT_TRUE(rig.ghost->isRunning);
    EXPECT_TRUE(rig.anim->GetBool("isRunning"));
    EXPECT_FALSE(rig.anim->GetBool("isIdle"));
    EXPECT_FLOAT_EQ(rig.anim->GetFloat("speed"), glm::length(rig.ghost->d_position) * 7.5f);
}

TEST_F(GhostPlayerTest, StartShowsAGeneratedNicknameAndFlagNotTheRecordsOwn) {
    Generator({"Solo"}, {"de"});
    int flagged = 0;
    for (int k = 0; k < 40; ++k) {
        GhostRig rig = MakeGhost(FixtureRecord("short_success.json"));
        world.Frame();
        EXPECT_EQ(rig.nick->text, "Solo");
        EXPECT_TRUE(rig.flag->picture == "de" || rig.flag->picture.empty()) << rig.flag->picture;
        EXPECT_EQ(rig.flag->Enabled(), !rig.flag->picture.empty()) << "no picture, no sprite";
        // Adds 0 or 1. The bounds below accept 3 to 24 of the 40 ghosts, which shows that a flag
        // is sometimes picked and sometimes left off.
        flagged += rig.flag->picture == "de";
        world.Destroy(rig.root);
    }
    EXPECT_GT(flagged, 2);
    EXPECT_LT(flagged, 25);
}

TEST_F(GhostPlayerTest, RandomSkinKeepsExactlyOneBodyWithItsHeadElseKeepsTheTemplates) {
    int males = 0;
    for (int k = 0; k < 30; ++k) {
        GhostRig rig = MakeGhost(FixtureRecord("short_success.json"));
        // The ghost is active already, but it picks its body in the coming frames, so setting the
        // flag here is still in time.
        rig.ghost->randomCharSkin = true;
        const Ref<Object> male(rig.maleBody), maleHead(rig.maleHead), female(rig.femaleBody),
            femaleHead(rig.femaleHead);
        Frames(2);
        // The body not picked is removed: it would never show on this ghost.
        ASSERT_NE(!male, !female);
        const Ref<Object>& kept = male ? male : female;
        const Ref<Object>& head = male ? maleHead : femaleHead;
        EXPECT_TRUE(kept->ActiveSelf() && head && head->ActiveSelf());
        // The player's own reference must agree: the kept body, or null when the male one was
        // removed.
        EXPECT_EQ(rig.ghost->maleBody.Get(), male.Get());
        males += static_cast<bool>(male);
        world.Destroy(rig.root);
    }
    EXPECT_GT(males, 5);
    EXPECT_LT(males, 25);
    GhostRig fixed = MakeGhost(FixtureRecord("short_success.json"));
    Frames(2);
    EXPECT_TRUE(fixed.maleBody->ActiveSelf() && fixed.femaleBody->ActiveSelf());
}

}  // namespace
}  // namespace echo::game::test
