// Runs against the levels' facts as the level tools write them: every seed ghost of the tree
// checks out, and a table of forged runs made from a real one each fails with its reason.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "game/record/ghost_data.h"
#include "platform/json/record.h"
#include "server/validate/level_facts.h"
#include "server/validate/run_check.h"
#include "server/validate/upload_validator.h"

namespace ghostd {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const LevelCatalog& Levels() {
    static const std::shared_ptr<const LevelCatalog> levels = [] {
        auto loaded = LoadLevelCatalog(ECHO_LEVEL_FACTS);
        EXPECT_TRUE(loaded.ok()) << loaded.error().message;
        return loaded.ok() ? loaded.value() : std::make_shared<const LevelCatalog>();
    }();
    return *levels;
}

// A record file as an upload of the level's current version.
NewGhost AsUpload(const std::string& text) {
    UploadVerdict verdict = ValidateRecordFile(text, "1.0");
    EXPECT_TRUE(verdict.ok) << verdict.rejection.message;
    const LevelFacts* level = Levels().Find(verdict.ghost.mapid);
    if (level) verdict.ghost.levelVersion = level->version;
    return verdict.ghost;
}

// A copy of a real run with its samples changed: what it shows, the reason the check gives ("" when
// the run still checks out) and the change.
struct ForgedMoves {
    const char* name;
    const char* reason;
    std::function<void(std::vector<echo::game::GhostPos>&)> forge;
};

// Checks each forged copy of the run in text (whose record is base) against the levels' facts.
void ExpectVerdicts(const std::string& text, const echo::game::GhostData& base, std::span<const ForgedMoves> cases) {
    for (const ForgedMoves& c : cases) {
        echo::game::GhostData record = base;
        c.forge(record.moves);
        const RunVerdict verdict = CheckRun(AsUpload(text), record, Levels());
        EXPECT_EQ(verdict.verified, *c.reason == '\0') << c.name << ": " << verdict.detail;
        EXPECT_EQ(verdict.reason, c.reason) << c.name << ": " << verdict.detail;
    }
}

TEST(RunCheck, EverySeedGhostChecksOut) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(ECHO_SOURCE_DIR "/assets/seed_ghosts")) {
        if (entry.path().extension() != ".json") continue;
        const NewGhost ghost = AsUpload(ReadFile(entry.path()));
        const RunVerdict verdict = CheckRun(ghost, Levels());
        EXPECT_TRUE(verdict.verified) << entry.path().filename() << ": " << verdict.reason << " " << verdict.detail;
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

TEST(RunCheck, ForgedRunsFailWithTheirReason) {
    const std::string text = ReadFile(ECHO_SOURCE_DIR "/assets/seed_ghosts/Level1_1.json");
    auto base = echo::json::FromJson<echo::game::GhostData>(text);
    ASSERT_TRUE(base.ok());
    ASSERT_TRUE(CheckRun(AsUpload(text), Levels()).verified);
    const LevelFacts* level2 = Levels().Find("Level2");
    ASSERT_NE(level2, nullptr);
    struct Case {
        const char* name;
        const char* reason;
        std::function<void(echo::game::GhostData&, NewGhost&)> forge;
    };
    const Case cases[] = {
        {"teleport across the course", "too_fast",
         [](echo::game::GhostData& r, NewGhost&) {
             // Halfway, the rest of the path jumps to its last sample.
             for (size_t i = r.moves.size() / 2; i < r.moves.size(); ++i) r.moves[i] = r.moves.back();
         }},
        {"three times the speed", "too_fast",
         [](echo::game::GhostData& r, NewGhost& g) {
             std::vector<echo::game::GhostPos> fast;
             for (size_t i = 0; i < r.moves.size(); i += 3) fast.push_back(r.moves[i]);
             fast.push_back(r.moves.back());
             r.moves = fast;
             g.time = static_cast<int32_t>(fast.size()) * 100;
         }},
        {"a time that lies about len", "time_len", [](echo::game::GhostData&, NewGhost& g) { g.time /= 2; }},
        {"a finish outside the trigger", "finish_outside",
         [](echo::game::GhostData& r, NewGhost&) { r.moves.resize(r.moves.size() / 2); }},
        {"another level's version", "level_version",
         [&](echo::game::GhostData&, NewGhost& g) { g.levelVersion = level2->version; }},
        {"no version at all", "no_level_version", [](echo::game::GhostData&, NewGhost& g) { g.levelVersion.clear(); }},
        {"a start elsewhere", "not_at_start",
         [](echo::game::GhostData& r, NewGhost&) { r.moves.erase(r.moves.begin(), r.moves.begin() + 20); }},
        {"a level the service does not know", "unknown_level",
         [](echo::game::GhostData&, NewGhost& g) { g.mapid = g.mapname = "Nowhere"; }},
        {"a path far off the course", "out_of_bounds",
         [](echo::game::GhostData& r, NewGhost&) { r.moves[5].y = -500000; }},
    };
    for (const Case& c : cases) {
        echo::game::GhostData record = base.value();
        NewGhost ghost = AsUpload(text);
        c.forge(record, ghost);
        if (c.reason != std::string("time_len") && c.reason != std::string("level_version") &&
            c.reason != std::string("no_level_version") && std::string(c.name) != "three times the speed") {
            ghost.time = static_cast<int32_t>(record.moves.size()) * 100;
        }
        record.len = static_cast<int32_t>(record.moves.size());
        const RunVerdict verdict = CheckRun(ghost, record, Levels());
        EXPECT_FALSE(verdict.verified) << c.name;
        EXPECT_EQ(verdict.reason, c.reason) << c.name << ": " << verdict.detail;
    }
}

// A real run (tests/server/data/Level9_heart.input): a heart picked up, a fall the heart saves,
// then a fall for good. The heart puts the runner 1.5 above the origin of the last platform it stood
// on, about 10 m from where it fell; sample kRescue is the first after it.
TEST(RunCheck, AHeartPutsThePlayerBackAboveAPlatformItStoodOnAndNowhereElse) {
    constexpr size_t kRescue = 290;
    const std::string text = ReadFile(ECHO_SOURCE_DIR "/tests/server/data/Level9_heart.json");
    auto base = echo::json::FromJson<echo::game::GhostData>(text);
    ASSERT_TRUE(base.ok());
    ASSERT_GT(base.value().moves.size(), kRescue + 1);
    const LevelFacts* level = Levels().Find("Level9");
    ASSERT_NE(level, nullptr);
    // A platform the run never came near, for a rescue to a place never stood on.
    const echo::game::GhostPos landing = base.value().moves[kRescue];
    const RescueFacts* unvisited = nullptr;
    for (const RescueFacts& r : level->rescues) {
        bool near = false;
        for (const echo::game::GhostPos& p : base.value().moves)
            near = near || std::hypot(p.x / 1000.0 - r.at.x, p.z / 1000.0 - r.at.z) < 20;
        if (!near) unvisited = &r;
    }
    ASSERT_NE(unvisited, nullptr);
    auto mm = [](double metres) { return static_cast<int32_t>(std::lround(metres * 1000)); };
    const ForgedMoves cases[] = {
        {"the run as played", "", [](std::vector<echo::game::GhostPos>&) {}},
        {"a fall saved close to the platform", "",
         [](std::vector<echo::game::GhostPos>& m) {
             // Saved 1 m under the platform's edge (lethal ground just below): 5 m and 2.6 m up back.
             m.erase(m.begin() + kRescue - 8, m.begin() + kRescue);
         }},
        {"a rescue landing beside the platform's point", "too_fast",
         [&](std::vector<echo::game::GhostPos>& m) { m[kRescue].x += 5000; }},
        {"a rescue above a platform never stood on", "too_fast",
         [&](std::vector<echo::game::GhostPos>& m) {
             m[kRescue] = {mm(unvisited->at.x), mm(unvisited->at.y), mm(unvisited->at.z), landing.ry, landing.rw};
         }},
    };
    ExpectVerdicts(text, base.value(), cases);
}

// A real run (tests/server/data/Level5_platform_heart.input): the heart is picked up, the runner
// steps off a moving platform mid-ride, and the heart puts it back 1.5 above the fixed piece it
// stood on before boarding (moving pieces are never where a heart puts anyone).
TEST(RunCheck, AHeartAfterAMovingPlatformPutsThePlayerBackOnTheFixedPieceBeforeIt) {
    const std::string text = ReadFile(ECHO_SOURCE_DIR "/tests/server/data/Level5_platform_heart.json");
    auto base = echo::json::FromJson<echo::game::GhostData>(text);
    ASSERT_TRUE(base.ok());
    const std::vector<echo::game::GhostPos>& moves = base.value().moves;
    auto metres = [](const echo::game::GhostPos& a, const echo::game::GhostPos& b) {
        return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) / 1000.0;
    };
    size_t rescue = 1;
    while (rescue < moves.size() && metres(moves[rescue - 1], moves[rescue]) < 10) ++rescue;
    ASSERT_LT(rescue, moves.size()) << "the run holds no rescue";
    // Where the run rode the platform, half a second before stepping off it.
    size_t ride = rescue;
    while (ride > 0 && moves[ride].y < 0) --ride;
    ASSERT_GT(ride, 5u);
    const echo::game::GhostPos onPlatform = moves[ride - 5];
    const ForgedMoves cases[] = {
        {"the run as played", "", [](std::vector<echo::game::GhostPos>&) {}},
        {"a rescue above the moving platform where it was ridden", "too_fast",
         [&](std::vector<echo::game::GhostPos>& m) {
             m[rescue] = onPlatform;
             m[rescue].y += 1500;
         }},
        {"a rescue above the platform's far stop", "too_fast",
         [&](std::vector<echo::game::GhostPos>& m) {
             m[rescue] = onPlatform;
             m[rescue].z += 6000;
             m[rescue].y += 1500;
         }},
    };
    ExpectVerdicts(text, base.value(), cases);
}

TEST(RunCheck, ALevelsMovingPiecesAllowTheSpeedTheyGiveAndNoMore) {
    // Level1's finish run, sped up as a lift or a knock would carry the player: every sample pair
    // 2.5 times as far.
    const std::string text = ReadFile(ECHO_SOURCE_DIR "/assets/seed_ghosts/Level1_1.json");
    auto base = echo::json::FromJson<echo::game::GhostData>(text);
    ASSERT_TRUE(base.ok());
    echo::game::GhostData record = base.value();
    const echo::game::GhostPos start = record.moves.front();
    for (echo::game::GhostPos& p : record.moves) {
        p.x = start.x + (p.x - start.x) * 5 / 2;
        p.z = start.z + (p.z - start.z) * 5 / 2;
    }
    NewGhost ghost = AsUpload(text);
    LevelCatalog catalog = Levels();
    LevelFacts& level = catalog.levels.at(ghost.mapid);
    level.bounds.min = {-1e6, -1e6, -1e6};  // the stretched path leaves the course's own box
    level.bounds.max = {1e6, 1e6, 1e6};
    level.finish.min = {-1e6, -1e6, -1e6};
    level.finish.max = {1e6, 1e6, 1e6};
    EXPECT_EQ(CheckRun(ghost, record, catalog).reason, "too_fast") << "a level without pieces";
    level.boostRun = catalog.limits.runSpeed * 0.6;
    EXPECT_TRUE(CheckRun(ghost, record, catalog).verified) << CheckRun(ghost, record, catalog).detail;
    level.boostRun = catalog.limits.runSpeed * 0.1;
    EXPECT_EQ(CheckRun(ghost, record, catalog).reason, "too_fast") << "more than the pieces give";
}

TEST(RunCheck, ALevelsBoostIsReadAndABadOneRefused) {
    const std::string head = R"({"limits":{"runSpeed":7,"jumpSpeed":10,"maxFallSpeed":60},"levels":[{"mapid":"A",)"
                             R"("version":"1","start":[0,0,0],"finish":{"min":[0,0,0],"max":[1,1,1]},)"
                             R"("bounds":{"min":[0,0,0],"max":[1,1,1]})";
    auto plain = ParseLevelCatalog(head + "}]}");
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain.value().Find("A")->boostRun, 0.0);
    auto boosted = ParseLevelCatalog(head + R"(,"boost":{"run":3.5,"rise":17.6}}]})");
    ASSERT_TRUE(boosted.ok()) << boosted.error().message;
    EXPECT_EQ(boosted.value().Find("A")->boostRun, 3.5);
    EXPECT_EQ(boosted.value().Find("A")->boostRise, 17.6);
    for (const char* bad : {R"(,"boost":{"run":-1,"rise":0}}]})", R"(,"boost":{"run":1}}]})"}) {
        auto parsed = ParseLevelCatalog(head + bad);
        ASSERT_FALSE(parsed.ok()) << bad;
        EXPECT_NE(parsed.error().message.find("a bad boost"), std::string::npos);
    }
}

TEST(RunCheck, AFactsFileWithoutItsPartsIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"[]", "not a JSON object"},
        {R"({"levels":[]})", "no movement limits"},
        {R"({"limits":{"runSpeed":7,"jumpSpeed":10,"maxFallSpeed":60}})", "no list of levels"},
        {R"({"limits":{"runSpeed":7,"jumpSpeed":10,"maxFallSpeed":60},"levels":[{"mapid":"A","version":"1"}]})",
         "no start"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = ParseLevelCatalog(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_NE(parsed.error().message.find(message), std::string::npos) << parsed.error().message;
    }
}

}  // namespace
}  // namespace ghostd
