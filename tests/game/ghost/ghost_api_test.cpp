// The service client's upload and the recorder's distance, against a loopback service.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "game/ghost/ghost_recorder.h"
#include "game/record/upload_pack.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

// Runs one upload of the record file at path and hands back what the callback got.
struct UploadResult {
    // Stays false when the callback never ran, which tells silence apart from a callback that
    // brought no answer.
    bool called = false;
    // A copy of what the callback pointed at; empty when it was handed a null pointer.
    std::optional<ResultGhostUpload> answer;
    std::string error;
};

// Starts the upload as a routine on a spawner's object, then runs frames until the callback fills
// the result.
UploadResult Upload(GhostNetWorld& w, const std::string& path) {
    SettingsStore::Current().Set("ingame_enabled", "false");
    GhostSpawner& holder = w.AddSpawner();  // any object with a GhostApi
    GhostApi* api = holder.GetComponent<GhostApi>();
    UploadResult result;
    // The record is built here, not read from path, so a missing file at path is the only thing
    // wrong in the test that names one.
    GhostData record = json::FromJson<GhostData>(GhostRecordText("DevCourse", 3)).value();
    // The lambda writes into the local result by reference, so the frames that drive the routine
    // must run before this function returns.
    holder.StartRoutine(
        api->SendRecordingRoutine(record, path, [&result](const ResultGhostUpload* answer, const std::string& error) {
            result.called = true;
            if (answer) result.answer = *answer;
            result.error = error;
        }));
    // Stops at the first frame with an answer and gives up after ten, so a callback that never
    // comes shows as called == false instead of a hang.
    for (int i = 0; i < 10 && !result.called; ++i) w.Frame();
    return result;
}

// Each case gets a new world, so its log and request list hold only that case's upload.
TEST(GhostApi, UploadSendsTheRecordFileGzippedAndReportsTheAnswer) {
    struct Case {
        const char* name;
        CannedAnswer answer;
        bool ok;
        const char* logPart;
        bool takesPacks = true;  // false: the service refuses the packed form's type (415)
    };
    const Case cases[] = {
        {"stored",
         {200, {}, R"({"ip":"127.0.0.1","res":"ok","map":"DevCourse","nick":"Runner","error":""})"},
         true,
         "Upload success: "},
        {"stored as JSON by a service that takes no packed upload",
         {200, {}, R"({"ip":"127.0.0.1","res":"ok","map":"DevCourse","nick":"Runner","error":""})"},
         true,
         "the service takes no packed upload; sent as JSON",
         false},
        {"refused", {422, {}, R"({"res":"rejected","error":"bad nick"})"}, false, "Upload failed: HTTP 422"},
        {"server error", {500, {}, "oops"}, false, "Upload failed: HTTP 500"},
        {"answer not JSON", {200, {}, "<html>ok</html>"}, false, "upload answer is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With takesPacks false the packed request gets 415 and the JSON one that follows gets the
        // case's own answer: two requests, ending in success.
        GhostNetWorld w([&c](const SeenRequest& r) {
            if (!c.takesPacks && r.Header("Content-Type") == kUploadPackType)
                return CannedAnswer{415, {}, R"({"res":"rejected","error":"Content-Type must be application/json"})"};
            return c.answer;
        });
        const std::string path = w.data.File("DevCourse.json");
        const std::string text = GhostRecordText("DevCourse", 3);
        ASSERT_TRUE(GhostRecordFile::WriteText(path, text).ok());
        UploadResult got = Upload(w, path);
        // The checks below mean nothing if the callback never ran, so the test stops here.
        ASSERT_TRUE(got.called);
        EXPECT_EQ(got.answer.has_value(), c.ok);
        EXPECT_EQ(got.error.empty(), c.ok) << got.error;
        EXPECT_TRUE(w.log.HasSubstring(c.logPart));
        // A success is logged only once the answer is one.
        EXPECT_EQ(w.log.HasSubstring("Upload success"), c.ok);
        if (c.ok) {
            EXPECT_EQ(got.answer->res, "ok");
        }

        // The packed form first; the JSON only after a refusal of its type.
        const auto seen = w.Requests("/ghostupload");
        // Fatal because seen is indexed below. The 422, 500 and bad JSON cases expect one request
        // too: only a 415 leads to a second try.
        ASSERT_EQ(seen.size(), c.takesPacks ? 1u : 2u);
        for (const SeenRequest& sent : seen) {
            EXPECT_EQ(sent.method, "POST");
            EXPECT_EQ(sent.Header("Content-Encoding"), "gzip");
        }
        EXPECT_EQ(seen[0].Header("Content-Type"), kUploadPackType);
        if (!c.takesPacks) {
            EXPECT_EQ(seen[1].Header("Content-Type"), "application/json");
        }
    }
}

// The cut counts characters while the note after it counts bytes. Control characters and invalid
// bytes come out as visible escapes, so a server's text cannot start a log line of its own.
TEST(GhostApi, ServerTextsReachTheLogCutAndOnOneLine) {
    const std::string longText(500, 'a');
    std::string wide;
    // 300 characters make 600 bytes; the first 200 characters are 400 bytes, hence substr(0, 400)
    // in the expected text.
    for (int k = 0; k < 300; ++k) wide += "\xc3\xa9";  // é, two bytes each
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        {"short", "ok", "ok"},
        {"a forged line", "nl\n[info] Upload success: x", "nl\\n[info] Upload success: x"},
        {"other controls", std::string("a\r\tb\x1b[2Jc\x7f", 10), "a\\r\\x09b\\x1b[2Jc\\x7f"},
        {"a C1 control and a broken byte", "x\xc2\x85y\xffz", "x\\xc2\\x85y\\xffz"},
        {"long", longText, std::string(200, 'a') + "… (500 bytes)"},
        {"cut between characters, never inside one", wide, wide.substr(0, 400) + "… (600 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(GhostApi::LogExcerpt(c.text), c.logged) << c.name;
}

// The service would answer 200, so the error can only come from opening the file, before anything
// is sent.
TEST(GhostApi, AMissingRecordFileIsAFailureWithoutARequest) {
    GhostNetWorld w([](const SeenRequest&) { return CannedAnswer{200, {}, "{}"}; });
    UploadResult got = Upload(w, w.data.File("none.json"));
    ASSERT_TRUE(got.called);
    EXPECT_FALSE(got.answer);
    EXPECT_NE(got.error.find("cannot open"), std::string::npos) << got.error;
    EXPECT_TRUE(w.Requests().empty());
}

TEST(GhostRecorder, DistanceIsHundredthsTruncated) {
    struct Case {
        glm::vec3 from, to;
        std::int32_t hundredths;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // A 3-4-5 triangle gives 5.00, so 500; 83.7399 gives 8373, where rounding would give 8374. 3e7
    // is 3e9 hundredths, beyond the 32-bit maximum of 2147483647, and stops there, while an
    // infinite distance gives the minimum.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {3, 4, 0}, 500},
        {{0, 0, 0}, {0, 0, 83.7399f}, 8373},
        {{1, 1, 1}, {1, 1, 0.99999f}, 0},
        {{0, 0, 0}, {inf, 0, 0}, std::numeric_limits<std::int32_t>::min()},
        {{0, 0, 0}, {3e7f, 0, 0}, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(GhostRecorder::DistanceHundredths(c.from, c.to), c.hundredths) << c.to.x;
}

}  // namespace
}  // namespace echo::game::test

namespace echo::game {
namespace {

// An empty level returns the base untouched, even with a version given. Otherwise the version is
// added only when not empty, and a base that already has a query is continued with & instead of a
// second question mark.
TEST(GhostApiLevelList, AsksForTheLevelsOwnGhostsOfItsVersion) {
    const std::string base = "https://127.0.0.1:4001/ghost-api/get_ghosts/";
    EXPECT_EQ(GhostApi::LevelListUrl(base, "", 16, "abc"), base);  // no level: the whole list
    EXPECT_EQ(GhostApi::LevelListUrl(base, "Level1", 16, ""), base + "?mapid=Level1&limit=16&brief=1");
    EXPECT_EQ(GhostApi::LevelListUrl(base, "Level1", 16, "00ff"),
              base + "?mapid=Level1&limit=16&level_version=00ff&brief=1");
    EXPECT_EQ(GhostApi::LevelListUrl(base + "?key=1", "Level2", 8, ""), base + "?key=1&mapid=Level2&limit=8&brief=1");
}

}  // namespace
}  // namespace echo::game
