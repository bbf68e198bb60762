// The game against a real ghostd on 127.0.0.1 over verified HTTPS (ghostd's own local CA, its own
// data folder): headless DevCourse runs of the built echorun program upload their records, and
// later runs race them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "tests/game/game_test_support.h"
#include "tests/server/ghostd_program.h"
#include "tests/server/http_test_client.h"

namespace echo::game::test {
namespace {

using ghostd::test::GhostdProgram;
using ghostd::test::TestClient;
using ghostd::test::TestResponse;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class GhostServiceE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // A fresh service and game data folder each time (a table runs several).
        TearDownGhostd();
        std::filesystem::remove_all(dir.File("ghostd"));
        std::filesystem::remove_all(dir.File("game"));
        std::vector<std::string> args = {"--data-dir", dir.File("ghostd"),     "--listen", "127.0.0.1:0", "--threads",
                                         "2",          "--uploads-per-minute", "0"};
        args.insert(args.end(), ghostdArgs.begin(), ghostdArgs.end());
        ghostd = std::make_unique<GhostdProgram>(GHOSTD_PROGRAM, args, dir.File("ghostd.err"));
        port = ghostd->ListenPort();
        ASSERT_GT(port, 0) << ghostd->Err();
        caFile = dir.File("ghostd") + "/ca.pem";
        base = "https://localhost:" + std::to_string(port);
        client = std::make_unique<TestClient>(base, caFile);
    }

    void TearDownGhostd() {
        client.reset();
        ghostd.reset();
    }

    struct Run {
        int exitCode = -1;
        std::string out;
        std::string log;
    };

    /// echorun with args, pointed at this ghostd; data folder "game" of this test.
    Run Echorun(const std::string& args) {
        const std::string log = dir.File("run" + std::to_string(runs) + ".log");
        const std::string out = dir.File("run" + std::to_string(runs) + ".out");
        ++runs;
        std::string command = "ECHORUN_ca_file='" + caFile + "' ECHORUN_Url_GetGhosts='" + base +
                              "/ghost-api/get_ghosts/' ECHORUN_urlGhostsBase='" + base +
                              "/ghost/' ECHORUN_urlWebApiBase='" + base + "' ALSOFT_DRIVERS=null " + extraEnv +
                              " '" ECHO_BINARY_DIR "/game/main/echorun' " + args + " --data-dir '" + dir.File("game") +
                              "' >'" + out + "' 2>'" + log + "'";
        const int status = std::system(command.c_str());
        Run run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(out);
        run.log = ReadAll(log);
        return run;
    }
    Run Play(const std::string& script, const std::string& more = "") {
        return Echorun("--headless --scene DevCourse --input '" ECHO_SOURCE_DIR "/tests/runs/" + script + ".input'" +
                       more);
    }

    ResultGetGhosts List() {
        TestResponse got = client->Get("/ghost-api/get_ghosts/", {"Accept-Encoding: identity"});
        EXPECT_EQ(got.status, 200) << got.error;
        auto list = json::FromJson<ResultGetGhosts>(got.body);
        EXPECT_TRUE(list.ok());
        return list.ok() ? *list : ResultGetGhosts{};
    }
    std::string RecordFile() const { return ReadAll(dir.File("game") + "/ghost_records/DevCourse.json"); }

    /// Environment assignments put after the service's addresses (so they can override them).
    std::string extraEnv;
    /// More ghostd arguments for the next SetUp.
    std::vector<std::string> ghostdArgs;
    TempDir dir;
    std::unique_ptr<GhostdProgram> ghostd;
    std::unique_ptr<TestClient> client;
    int port = 0;
    int runs = 0;
    std::string caFile;
    std::string base;
};

TEST_F(GhostServiceE2E, AFinishWritesTheRecordAndUploadsItByteForByte) {
    Run run = Play("devcourse_finish");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(Count(run.log, "Upload success: "), 1) << run.log;
    EXPECT_NE(run.log.find("ghost sent: \n"), std::string::npos);

    const std::string text = RecordFile();
    auto record = json::FromJson<GhostData>(text);
    ASSERT_TRUE(record.ok()) << text;
    EXPECT_EQ(record->type, "success");
    EXPECT_EQ(record->mapid, "DevCourse");
    EXPECT_EQ(record->len, static_cast<int>(record->moves.size()));
    EXPECT_GT(record->len, 100);
    // The level timer's run time in milliseconds ("yeni rekor kaydedildi: 12.24" in the log).
    EXPECT_NEAR(record->time, 12240, 20);
    EXPECT_GT(record->distance, 8000);  // about 83.7 units from the start, in hundredths

    ResultGetGhosts list = List();
    ASSERT_EQ(list.ghosts.size(), 1u);
    EXPECT_EQ(list.ghosts[0].mapid, "DevCourse");
    EXPECT_EQ(list.ghosts[0].type, "success");
    EXPECT_EQ(list.ghosts[0].time, std::to_string(record->time));
    TestResponse stored = client->Get("/ghost/" + list.ghosts[0].filename, {"Accept-Encoding: identity"});
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body, text);
}

TEST_F(GhostServiceE2E, EveryEndedRunIsUploadedAndTheFileHoldsTheLastOne) {
    struct Case {
        const char* script;
        int firstInputs;                 // a retry re-arms the first input, a continue does not
        std::vector<std::string> types;  // the uploads, in order
    };
    const Case cases[] = {
        {"devcourse_retry", 2, {"fail"}},
        // Death, continue from the checkpoint, finish: the same run, recorded on, ends as a success.
        {"devcourse_checkpoint", 1, {"fail", "success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SetUp();
        Run run = Play(c.script);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(Count(run.log, "GhostRecorder OnFirstInput"), c.firstInputs);
        EXPECT_EQ(Count(run.log, "GhostRecorder PlayerDied"), 1);
        EXPECT_EQ(Count(run.log, "Upload success: "), static_cast<int>(c.types.size())) << run.log;
        ResultGetGhosts list = List();
        ASSERT_EQ(list.ghosts.size(), c.types.size());
        std::vector<std::string> types;
        std::vector<std::string> lens;
        for (auto it = list.ghosts.rbegin(); it != list.ghosts.rend(); ++it) {  // newest first
            types.push_back(it->type);
            lens.push_back(it->len);
        }
        EXPECT_EQ(types, c.types);
        auto record = json::FromJson<GhostData>(RecordFile());
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record->type, c.types.back());
        if (lens.size() == 2) {
            // Recording went on from the checkpoint: the success holds the failed part and more,
            // a sample every 0.1 s of run time, and its last sample is in the finish trigger
            // (DevCourse's box: centre (0, 1.5, 85), 4 × 3 × 2, widened by the body's radius).
            EXPECT_GT(std::stoi(lens[1]), std::stoi(lens[0]));
            EXPECT_NEAR(record->len, record->time / 100, 3);
            ASSERT_FALSE(record->moves.empty());
            const GhostPos& last = record->moves.back();
            EXPECT_NEAR(last.x / 1000.0, 0.0, 2.6);
            EXPECT_NEAR(last.z / 1000.0, 85.0, 1.6);
        }
        TearDownGhostd();
    }
}

// The spawner's "GhostSpawner: ghost <file> of <nick> starts at ..." lines, in order.
std::vector<std::string> StartedGhosts(const std::string& log) {
    std::vector<std::string> out;
    const std::string mark = "GhostSpawner: ghost ";
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        out.push_back(log.substr(at, log.find('\n', at) - at));
    return out;
}

TEST_F(GhostServiceE2E, ASecondPlayRacesTheStoredRunsAndAThirdUsesTheCache) {
    // Seven runs of the course in the store: one death, then six finishes.
    ASSERT_EQ(Play("devcourse_retry").exitCode, 0);
    ASSERT_EQ(Play("devcourse_finish").exitCode, 0);  // races the death's ghost
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Echorun("--send-ghost DevCourse").exitCode, 0);
    ASSERT_EQ(List().ghosts.size(), 7u);

    // The next plays upload nothing, so both see the same list and draw the same ghosts.
    setenv("ECHORUN_upload_enabled", "false", 1);
    // One seed for both, whose draws take the death's ghost among the six.
    Run second = Play("devcourse_finish", " --seed 1");
    Run third = Play("devcourse_finish", " --seed 1");
    const int filesSecond = Count(second.log, " downloaded: ");
    const int filesThird = Count(third.log, " downloaded: ");
    unsetenv("ECHORUN_upload_enabled");
    ASSERT_EQ(second.exitCode, 0) << second.log;
    ASSERT_EQ(third.exitCode, 0) << third.log;

    const std::vector<std::string> started = StartedGhosts(second.log);
    EXPECT_GE(started.size(), 4u) << second.log;
    EXPECT_LE(started.size(), 7u);
    // The first finish raced (and cached) the death's ghost; the rest come from the service.
    EXPECT_GE(filesSecond, 1);
    EXPECT_LE(filesSecond, static_cast<int>(started.size()));
    for (const std::string& line : started) {
        const std::string name = line.substr(20, line.find(' ', 20) - 20);  // after "...: ghost "
        EXPECT_TRUE(std::filesystem::exists(dir.File("game") + "/cache/" + name)) << line;
    }
    // Ghosts finish the course beside the player: the king panel takes the first.
    EXPECT_GE(Count(second.log, "On_GhostSuccess: "), 1) << second.log;
    // The death's ghost, raced too, goes on the death list.
    EXPECT_GE(Count(second.log, "On_GhostDeath: "), 1) << second.log;

    EXPECT_EQ(StartedGhosts(third.log), started);
    EXPECT_EQ(Count(third.log, " from the cache"), static_cast<int>(started.size()));
    EXPECT_EQ(filesThird, 0) << "cached ghost files were asked for again";
    EXPECT_EQ(Count(third.log, "Upload success"), 0);
}

TEST_F(GhostServiceE2E, WithUploadsSwitchedOffTheLevelPlaysAndNothingIsKeptOrSent) {
    setenv("ECHORUN_upload_enabled", "false", 1);
    Run run = Play("devcourse_finish");
    unsetenv("ECHORUN_upload_enabled");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("Ghost recorder disabled: cfg.upload_enabled false"), std::string::npos);
    EXPECT_NE(run.log.find("yeni rekor kaydedildi: "), std::string::npos);
    EXPECT_EQ(Count(run.log, "GhostRecorder OnLevelSonuFinished"), 1);
    EXPECT_EQ(Count(run.log, "routineSendRecording"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("game") + "/ghost_records/DevCourse.json"));
    EXPECT_TRUE(List().ghosts.empty());
}

TEST_F(GhostServiceE2E, SendGhostUploadsTheRecordFileAgainAndPrintsTheAnswer) {
    Run none = Echorun("--send-ghost DevCourse");
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_NE(none.out.find("send ghost DevCourse: "), std::string::npos);

    ASSERT_EQ(Play("devcourse_finish").exitCode, 0);
    Run sent = Echorun("--send-ghost DevCourse");
    EXPECT_EQ(sent.exitCode, 0) << sent.log;
    EXPECT_NE(sent.out.find("\"res\":\"ok\""), std::string::npos) << sent.out;
    ResultGetGhosts list = List();
    ASSERT_EQ(list.ghosts.size(), 2u);
    for (const GhostDoc& doc : list.ghosts) {
        TestResponse stored = client->Get("/ghost/" + doc.filename, {"Accept-Encoding: identity"});
        EXPECT_EQ(stored.body, RecordFile());
    }
}

TEST_F(GhostServiceE2E, AFinishedLevelIsRacedAsThePersonalBestWithASplitAtTheCheckpoint) {
    // With the level facts the finish is verified and stands on Level2's board as its record.
    ghostdArgs = {"--level-facts", ECHO_BINARY_DIR "/assets/level_facts.json"};
    SetUp();
    const std::string level2 =
        "--headless --scene Level2 --seconds 30 --input '" ECHO_SOURCE_DIR "/tests/runs/Level2_finish.input'";
    Run first = Echorun(level2);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    ASSERT_NE(first.log.find("new personal best on Level2: "), std::string::npos) << first.log;
    auto best = json::FromJson<GhostData>(ReadAll(dir.File("game") + "/ghost_records/Level2.best.json"));
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(best->type, "success");
    EXPECT_EQ(best->splits.size(), 1u);  // Level2's one checkpoint

    Run race = Echorun(level2 + " --race");
    ASSERT_EQ(race.exitCode, 0) << race.log;
    // The closing line names the personal best by its time; the same script runs it again exactly.
    char pb[64];
    std::snprintf(pb, sizeof pb, "echorun: opponents personal-best=00:%02d.%03d ", best->time / 1000,
                  best->time % 1000);
    EXPECT_NE(race.log.find(pb), std::string::npos) << race.log;
    // The same run is the level's record (the only run on the board, so no rival).
    char record[64];
    std::snprintf(record, sizeof record, "record=00:%02d.%03d rival=none", best->time / 1000, best->time % 1000);
    EXPECT_NE(race.log.find(record), std::string::npos) << race.log;
    EXPECT_NE(race.log.find("race: PB starts at sample 0"), std::string::npos);
    EXPECT_NE(race.log.find("split 1: +0.000 vs personal best"), std::string::npos) << race.log;
    EXPECT_NE(race.log.find("split 2: +0.000 vs personal best"), std::string::npos);  // the finish
    // The finish of the same time does not replace the kept best.
    EXPECT_EQ(race.log.find("new personal best"), std::string::npos);
}

TEST_F(GhostServiceE2E, ARunMadeWhileTheServiceIsDownIsSentAtTheNextStart) {
    extraEnv = "ECHORUN_urlWebApiBase=https://127.0.0.1:9";
    Run offline = Play("devcourse_finish");
    extraEnv.clear();
    ASSERT_EQ(offline.exitCode, 0) << offline.log;
    EXPECT_NE(offline.log.find("upload kept in the outbox for a later try (1 waiting)"), std::string::npos)
        << offline.log;
    const std::string outbox = dir.File("game") + "/ghost_records/outbox";
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(outbox), {}), 1);
    EXPECT_TRUE(List().ghosts.empty());

    // A start that ends before the finish: the only upload is the kept one.
    Run online =
        Echorun("--headless --scene DevCourse --seconds 3 --input '" ECHO_SOURCE_DIR "/tests/runs/first_input.input'");
    ASSERT_EQ(online.exitCode, 0) << online.log;
    EXPECT_EQ(Count(online.log, "outbox: sent "), 1) << online.log;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outbox), {}), 0);
    ResultGetGhosts list = List();
    ASSERT_EQ(list.ghosts.size(), 1u);
    EXPECT_EQ(list.ghosts[0].type, "success");
    TestResponse stored = client->Get("/ghost/" + list.ghosts[0].filename, {"Accept-Encoding: identity"});
    EXPECT_EQ(stored.body, RecordFile());
}

}  // namespace
}  // namespace echo::game::test
