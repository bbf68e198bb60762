// The outbox of undelivered uploads: its bounds, and the client keeping, resending and dropping
// uploads by the service's answer, against a loopback service.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

#include "game/ghost/upload_outbox.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

// Checks the outbox first by itself, as files in a temporary folder, and then through GhostApi
// against a canned service. The later tests start an upload or resend routine on a spawner,
// advance frames, and look at the callback, the files left, the requests made and the log. The run
// id ties these together: it names the kept file and is the run_id in its payload. RunId(n) pads
// the number with 'a' to 32 characters, all hex digits, so RunId(21) is thirty 'a' and then 21.
std::string RunId(int n) {
    std::string id = std::to_string(n);
    return std::string(32 - id.size(), 'a') + id;
}

TEST(UploadOutbox, KeepsAtMostTwentyFilesOrFiveMegabytesDroppingTheOldest) {
    struct Case {
        const char* name;
        int files;
        std::size_t bytesEach;
        std::size_t kept;
        int dropped;
    };
    // Both bounds drop from the old end: 25 files leave 20 and drop 5, and three files of 2 MB
    // make 6 MB, so one goes and 4 MB stay. The newest file is kept even when it alone passes the
    // size bound.
    const Case cases[] = {
        {"under both bounds", 5, 100, 5, 0},
        {"the 21st file", 21, 100, 20, 1},
        {"twenty-five files", 25, 100, 20, 5},
        {"over 5 MB", 3, 2 * 1024 * 1024, 2, 1},
        {"one file alone over 5 MB stays", 1, 6 * 1024 * 1024, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        // Must exist before the files are added, since the drops are counted from its lines.
        LogCapture log;
        UploadOutbox outbox(data.Path());
        for (int i = 0; i < c.files; ++i) ASSERT_TRUE(outbox.Add(RunId(i), std::string(c.bytesEach, 'x')).ok());
        const std::vector<std::string> files = outbox.Files();
        // An ASSERT, because back() below needs a list that is not empty.
        ASSERT_EQ(files.size(), c.kept);
        // The newest stay: the last file added is the last one listed.
        EXPECT_NE(files.back().find(RunId(c.files - 1)), std::string::npos);
        int dropped = 0;
        // Each comparison adds 1 or 0, so this counts one log line for each dropped run.
        for (const LogLine& line : log.Lines())
            dropped += line.text.find("dropped the oldest run") != std::string::npos;
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(UploadOutbox, OneRunIsKeptOnceAndOnlyRunIdsNameFiles) {
    TempDir data;
    UploadOutbox outbox(data.Path());
    ASSERT_TRUE(outbox.Add(RunId(1), "first").ok());
    // The same id names the same file, so the second text replaces the first.
    ASSERT_TRUE(outbox.Add(RunId(1), "again").ok());
    ASSERT_EQ(outbox.Files().size(), 1u);
    EXPECT_EQ(GhostRecordFile::ReadText(outbox.Files()[0]).value(), "again");
    // The id becomes part of a file name, so Add refuses whatever is not a run id. The third one
    // has 32 hex digits but in capitals, which shows that only lower case passes.
    for (const char* bad : {"", "../../etc/passwd", "ABCDEFABCDEFABCDEFABCDEFABCDEFAB", "abc"})
        EXPECT_FALSE(outbox.Add(bad, "x").ok()) << bad;
    EXPECT_EQ(outbox.Files().size(), 1u);
}

TEST(UploadOutbox, RunIdsAre32HexDigitsDrawnAfresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = UploadOutbox::NewRunId();
        EXPECT_TRUE(UploadOutbox::IsRunId(id)) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so a size of 50 means no id was drawn twice.
    EXPECT_EQ(seen.size(), 50u);
}

// One upload of a small DevCourse record named runId; true when the callback saw an answer.
bool Upload(GhostNetWorld& w, const std::string& runId) {
    SettingsStore::Current().Set("ingame_enabled", "false");
    const std::string path = w.data.File("DevCourse.json");
    // The file and the record parsed below come from the same text, which the kept payload's ghost
    // field is later compared with.
    EXPECT_TRUE(GhostRecordFile::WriteText(path, GhostRecordText("DevCourse", 3)).ok());
    GhostSpawner& holder = w.AddSpawner();
    GhostApi* api = holder.GetComponent<GhostApi>();
    bool called = false;
    bool answered = false;
    GhostData record = json::FromJson<GhostData>(GhostRecordText("DevCourse", 3)).value();
    holder.StartRoutine(api->SendRecordingRoutine(
        record, path,
        [&](const ResultGhostUpload* answer, const std::string&) {
            called = true;
            // A null answer means the upload failed.
            answered = answer != nullptr;
        },
        runId));
    // Stops at the callback or after ten frames, so an upload that never calls back fails the
    // check below and does not hang the test.
    for (int i = 0; i < 10 && !called; ++i) w.Frame();
    EXPECT_TRUE(called);
    return answered;
}

TEST(UploadOutbox, AFailedUploadIsKeptByItsKindOfFailure) {
    struct Case {
        const char* name;
        int status;  // 0: no service listening
        bool retry;
        bool kept;
        const char* logPart;
    };
    // A 503 or a refused connection may pass, so the run is kept; a 422 would be refused again, so
    // it is not. With upload_retry off even the 503 is not kept.
    const Case cases[] = {
        {"service error", 503, true, true, "upload kept in the outbox"},
        {"no service", 0, true, true, "upload kept in the outbox"},
        {"refused", 422, true, false, "upload refused (HTTP 422)"},
        {"retry switched off", 503, false, false, "Upload failed: HTTP 503"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GhostNetWorld w([&c](const SeenRequest&) { return CannedAnswer{c.status, {}, "{}"}; });
        SettingsStore::Current().Set("upload_retry", c.retry ? "true" : "false");
        // A port nobody listens on: the connection is refused at once.
        if (c.status == 0) SettingsStore::Current().Set("urlWebApiBase", "http://127.0.0.1:9");
        EXPECT_FALSE(Upload(w, RunId(7)));
        // A second outbox on the same folder, so what it lists was really written to disk.
        UploadOutbox outbox(w.data.Path());
        // Also guards the Files()[0] below, which needs one file.
        ASSERT_EQ(outbox.Files().size(), c.kept ? 1u : 0u);
        EXPECT_TRUE(w.log.HasSubstring(c.logPart));
        if (!c.kept) continue;
        // The kept file is the request body itself, named by the run.
        auto payload = json::FromJson<UploadPayload>(GhostRecordFile::ReadText(outbox.Files()[0]).value());
        ASSERT_TRUE(payload.ok());
        EXPECT_EQ(payload->run_id, RunId(7));
        EXPECT_EQ(payload->ghost, GhostRecordText("DevCourse", 3));
    }
}

TEST(UploadOutbox, ResendSendsOldestFirstAndStopsAtTheFirstRetryableFailure) {
    struct Case {
        const char* name;
        int status;
        std::size_t requests;
        std::size_t left;
        const char* logPart;
    };
    // Taken and refused runs both leave the outbox and the next one is sent, so all three are
    // requested. A 502 ends the round after one request and all three files stay.
    const Case cases[] = {
        {"taken", 200, 3, 0, "outbox: sent "},
        {"refused", 400, 3, 0, "(HTTP 400); dropped"},
        {"still failing", 502, 1, 3, "3 wait for the next try"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GhostNetWorld w([&c](const SeenRequest&) { return CannedAnswer{c.status, {}, R"({"res":"ok"})"}; });
        SettingsStore::Current().Set("ingame_enabled", "false");
        UploadOutbox outbox(w.data.Path());
        // The smallest body that carries its run id; the resend needs no real ghost here.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(outbox.Add(RunId(i), R"({"run_id":")" + RunId(i) + "\"}").ok());
        GhostSpawner& holder = w.AddSpawner();
        holder.StartRoutine(holder.GetComponent<GhostApi>()->ResendOutboxRoutine());
        w.Frames(10);
        EXPECT_EQ(w.Requests("/ghostupload").size(), c.requests);
        // Files() shows the folder as it is now, including what the routine removed after this
        // outbox was made.
        EXPECT_EQ(outbox.Files().size(), c.left);
        EXPECT_TRUE(w.log.HasSubstring(c.logPart));
    }
}

}  // namespace
}  // namespace echo::game::test
