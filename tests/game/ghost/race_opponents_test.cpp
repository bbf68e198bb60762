// The chosen opponents' pieces: the personal best and golds kept per level, the pacer's retimed
// path, the rival on a board, split texts and colours, and where an opponent stands on the clock.

#include <gtest/gtest.h>

#include <optional>

#include "game/ghost/ghost_player.h"
#include "game/ghost/personal_best.h"
#include "game/ghost/race_opponents.h"
#include "game/record/ghost_record_file.h"
#include "tests/game/game_test_support.h"

namespace echo::game::test {
namespace {

// A run of level walking along +z one unit a sample.
GhostData MakeRun(const std::string& type, std::int32_t time, int samples = 5, std::vector<std::int32_t> splits = {}) {
    // The time is free of the sample count, so a test can pair a 13 s result with a five-sample
    // path.
    GhostData run;
    run.mapid = run.mapname = "Level2";
    run.nick = "Runner";
    run.type = type;
    run.time = time;
    // Positions are whole thousandths of a unit, so i * 1000 is i units along z. Samples lie 100
    // ms apart, which the timing tests below rely on.
    for (int i = 0; i < samples; ++i) run.moves.push_back(GhostPos{0, 0, i * 1000, 0, 1000});
    run.len = samples;
    run.splits.assign(splits.begin(), splits.end());
    return run;
}

// A run replaces the best when it is a success, has a time above 0 and at least one sample, and is
// strictly faster. An equal time keeps the older run.
TEST(PersonalBest, OnlyAFasterFinishedRunReplacesIt) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> kept;  // the best before, when there is one
        GhostData run;
        bool replaced;
    };
    const Case cases[] = {
        {"first finish", std::nullopt, MakeRun("success", 13000), true},
        {"faster finish", 13000, MakeRun("success", 12999), true},
        {"same time", 13000, MakeRun("success", 13000), false},
        {"slower finish", 13000, MakeRun("success", 14000), false},
        {"a faster death", 13000, MakeRun("fail", 2000), false},
        {"a run with no time", std::nullopt, MakeRun("success", 0), false},
        {"a run with no samples", std::nullopt, MakeRun("success", 9000, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        // The record folder has to exist before Offer writes into it. Each row has its own
        // temporary folder, so no best is carried over.
        ASSERT_TRUE(GhostRecordFile::EnsureFolder(data.Path()).ok());
        if (c.kept) {
            // The earlier best goes in through Offer itself, which must accept it as a first
            // finish.
            ASSERT_TRUE(PersonalBest::Offer(data.Path(), MakeRun("success", *c.kept)));
        }
        EXPECT_EQ(PersonalBest::Offer(data.Path(), c.run), c.replaced);
        const std::optional<GhostData> best = PersonalBest::Read(data.Path(), "Level2");
        // 0 stands for "no best kept" on both sides, which works because a run with time 0 is
        // refused.
        const std::int32_t expected = c.replaced ? c.run.time : c.kept.value_or(0);
        EXPECT_EQ(best ? best->time : 0, expected);
        // Kept beside the last-run record, under the level's own name.
        if (best) {
            EXPECT_EQ(PersonalBest::PathFor(data.Path(), "Level2"), data.Path() + "/ghost_records/Level2.best.json");
        }
    }
    // A level name that would lead out of the folder gets an empty path instead of a file name.
    EXPECT_EQ(PersonalBest::PathFor("/d", "../x"), "");
}

TEST(PersonalBest, SplitsAreWrittenOnlyWhenARunHasThem) {
    GhostData run = MakeRun("success", 400, 1);
    // A run without splits leaves the key out altogether and does not write an empty list.
    EXPECT_EQ(json::ToJson(run).find("splits"), std::string::npos);
    run.splits.assign({120, 300});
    const std::string text = json::ToJson(run);
    EXPECT_NE(text.find(R"("splits":[120,300])"), std::string::npos) << text;
    EXPECT_EQ(json::FromJson<GhostData>(text).value(), run);
}

TEST(PersonalBest, GoldsKeepTheBestOfEachStretchAndSumThem) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> golds;
        std::vector<std::int32_t> splits;
        std::int32_t finish;
        std::vector<std::int32_t> merged;
    };
    const Case cases[] = {
        {"no golds yet", {}, {3000, 10000}, 13000, {3000, 7000, 3000}},
        {"each stretch its best", {2900, 7100, 3000}, {3000, 10000}, 12500, {2900, 7000, 2500}},
        {"a missed checkpoint changes nothing", {2900, 7100, 3000}, {3000}, 9000, {2900, 7100, 3000}},
        {"no checkpoints", {}, {}, 8000, {8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stretches turns running times into differences: splits 3000 and 10000 with a finish of
        // 12500 give 3000, 7000 and 2500. Merging takes the smaller of each pair, so against 2900,
        // 7100, 3000 the result is 2900, 7000, 2500. When the counts differ, as after a missed
        // checkpoint, the golds stay as they were, because the stretches no longer line up.
        const auto merged = PersonalBest::MergeGolds(c.golds, PersonalBest::Stretches(c.splits, c.finish));
        EXPECT_EQ(merged, c.merged);
    }
    EXPECT_EQ(PersonalBest::SumOfBest({2900, 7000, 2500}), 12400);

    TempDir data;
    ASSERT_TRUE(GhostRecordFile::EnsureFolder(data.Path()).ok());
    PersonalBest::OfferGolds(data.Path(), MakeRun("success", 13000, 5, {3000, 10000}));
    // Slower overall, with stretches 2500, 8500 and 3000, yet its first stretch beats the stored
    // 3000. Golds are therefore offered from every finish, not just from a new best; the failed
    // run after it adds nothing.
    PersonalBest::OfferGolds(data.Path(), MakeRun("success", 14000, 5, {2500, 11000}));
    PersonalBest::OfferGolds(data.Path(), MakeRun("fail", 1000, 5, {100}));
    EXPECT_EQ(PersonalBest::ReadGolds(data.Path(), "Level2"), (std::vector<std::int32_t>{2500, 7000, 3000}));
}

TEST(RaceOpponents, ThePacerIsTheSeedPathRetimedToTheTarget) {
    // 11 samples: 1.0 s of path, retimed to 2.0 s and to 0.5 s.
    const GhostData seed = MakeRun("success", 1000, 11, {500});
    struct Case {
        std::int32_t target;
        std::size_t samples;
        std::int32_t split;
    };
    // At 100 ms a sample a path has target / 100 + 1 samples: 2000 gives 21 and 500 gives 6. The
    // split scales with the time, so 500 of 1000 becomes 1000 of 2000, or 250 of 500.
    for (const Case& c : {Case{2000, 21, 1000}, Case{500, 6, 250}}) {
        SCOPED_TRACE(c.target);
        const GhostData pacer = RaceOpponents::Retimed(seed, c.target);
        EXPECT_EQ(pacer.time, c.target);
        ASSERT_EQ(pacer.moves.size(), c.samples);
        EXPECT_EQ(pacer.len, static_cast<std::int32_t>(c.samples));
        // The first and last samples are the seed's own, so the pacer starts and finishes exactly
        // where the course does.
        EXPECT_EQ(pacer.moves.front(), seed.moves.front());
        EXPECT_EQ(pacer.moves.back(), seed.moves.back());
        EXPECT_EQ(pacer.splits, std::vector<std::int32_t>{c.split});
    }
    // Half-way along the 2 s pacer it stands half-way along the course.
    EXPECT_EQ(RaceOpponents::Retimed(seed, 2000).moves[10].z, 5000);
}

TEST(RaceOpponents, TheRivalIsTheEntryJustFasterThanThePersonalBest) {
    const std::vector<BoardEntry> board = {
        {1, "Ace", 9000, "ace.json"}, {2, "Bo", 11000, "bo.json"}, {3, "Cy", 11000, "cy.json"},
        {4, "Me", 12000, "me.json"},  {5, "Di", 13000, "di.json"},
    };
    struct Case {
        const char* name;
        std::int32_t best;
        std::string_view record;
        const char* rival;  // nullptr: none
    };
    // The rival must be strictly faster than the best and must not be the record, which races as
    // its own opponent. For 12000 that leaves two entries at 11000, and the later rank, cy.json,
    // wins. With an empty record name nobody is excluded, so ace.json can be the rival.
    const Case cases[] = {
        {"the next faster, later rank on a tie", 12000, "ace.json", "cy.json"},
        {"only the record is faster", 10000, "ace.json", nullptr},
        {"the record holder's own best", 9000, "ace.json", nullptr},
        {"without a record", 10000, "", "ace.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rival = RaceOpponents::RivalOf(board, c.best, c.record);
        EXPECT_EQ(rival.has_value(), c.rival != nullptr);
        // Both sides are tested so that a mismatch is reported by the check above instead of
        // dereferencing an empty result.
        if (rival && c.rival) {
            EXPECT_EQ(rival->filename, c.rival);
        }
    }
    const auto parsed = RaceOpponents::ParseBoard(
        R"({"mapid":"Level2","entries":[{"rank":1,"nick":"Ace","flag":"tr","time":9000,"filename":"a.json"}],"you":null,"total":1})");
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].time, 9000);
    EXPECT_EQ(parsed[0].filename, "a.json");
    // A body that is not JSON gives an empty board, which callers can treat like a board without
    // entries.
    EXPECT_TRUE(RaceOpponents::ParseBoard("<html>").empty());
}

TEST(RaceOpponents, SplitsReadAheadGreenAndBehindRed) {
    struct Case {
        std::int32_t delta;
        const char* log;
        const char* hud;
        bool green;
    };
    // The log form uses a plain hyphen and the screen form the real minus sign, U+2212, written as
    // its three UTF-8 bytes. The literal is split after it because a hex escape swallows any hex
    // digits that follow. Seconds are not broken into minutes, so 61234 reads 61.234, and a zero
    // difference counts as behind: plus sign and red.
    const Case cases[] = {
        {-412, "-0.412",
         "\xE2\x88\x92"
         "0.412",
         true},
        {388, "+0.388", "+0.388", false},
        {-61234, "-61.234",
         "\xE2\x88\x92"
         "61.234",
         true},
        {0, "+0.000", "+0.000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(RaceOpponents::DeltaText(c.delta, false), c.log);
        EXPECT_EQ(RaceOpponents::DeltaText(c.delta, true), c.hud);
        const Color color = RaceOpponents::DeltaColor(c.delta);
        // Compares the channels instead of exact values, so the shades can be tuned without
        // touching the test.
        EXPECT_EQ(color.g > color.r, c.green);
    }
    EXPECT_EQ(RaceOpponents::Label(OpponentRole::PersonalBest), "PB");
    EXPECT_EQ(RaceOpponents::Versus(OpponentRole::Record), "record");
}

TEST(RaceOpponents, AnOpponentStandsAtSampleZeroUntilTheClockRuns) {
    const GhostData run = MakeRun("success", 400, 5);
    struct Case {
        double millis;
        float z;
    };
    // 150 ms lies half-way between samples 1 and 2, giving z 1.5. Times before the start hold the
    // first sample and times past the end hold the last.
    for (const Case& c : {Case{0, 0.0f}, Case{-50, 0.0f}, Case{150, 1.5f}, Case{400, 4.0f}, Case{9999, 4.0f}}) {
        SCOPED_TRACE(c.millis);
        EXPECT_FLOAT_EQ(GhostPlayer::PositionAt(run, c.millis, 8.0f).z, c.z);
    }
    // A teleport is not glided across.
    GhostData jump = run;
    jump.moves[2].z = 50000;
    // The step from z 1 to z 50 is far larger than the 8 passed in, so the position stays at
    // sample 1 until the clock reaches sample 2.
    EXPECT_FLOAT_EQ(GhostPlayer::PositionAt(jump, 150, 8.0f).z, 1.0f);
}

TEST(RaceOpponents, ACheckpointTimeComesFromTheSplitsElseFromThePath) {
    const GhostData withSplits = MakeRun("success", 400, 5, {250});
    const GhostData withoutSplits = MakeRun("success", 400, 5);
    // Checkpoints count from 1, so checkpoint 1 reads the first split and the position is not
    // needed.
    EXPECT_EQ(RaceOpponents::TimeAtCheckpoint(withSplits, 1, {0, 0, 3}), 250);
    // Sample 0 is 3 units from the checkpoint and sample 1 is 2, so the first one in reach is
    // sample 1, at 100 ms.
    EXPECT_EQ(RaceOpponents::TimeAtCheckpoint(withoutSplits, 1, {0, 0, 3}), 100);  // first sample within 2.5
    EXPECT_EQ(RaceOpponents::TimeAtCheckpoint(withoutSplits, 1, {40, 0, 3}), -1);
    // There is no checkpoint 0, so the answer is -1, the same as for a path that does not come
    // near the checkpoint.
    EXPECT_EQ(RaceOpponents::TimeAtCheckpoint(withSplits, 0, {0, 0, 3}), -1);
}

}  // namespace
}  // namespace echo::game::test
