// The single-ghost loaders: the player's own last run from its record file, and a stream of random
// ghosts of the level from the service.

#include <gtest/gtest.h>

#include "game/ghost/ghost_loader.h"
#include "game/ghost/ghost_loader_webapi.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

// Puts a loader and the GhostApi it works with on one object and hands it the world's ghost
// template. The reference is set before the caller steps its first frame, so the loader has it
// when it begins to spawn.
template <class Loader>
Loader& AddLoader(GhostNetWorld& w) {
    Object* holder = w.world->CreateObject("Loader");
    holder->AddComponent<GhostApi>();
    Loader* loader = holder->AddComponent<Loader>();
    loader->ghostPlayer = Ref<GhostPlayer>(w.ghostTemplate->GetComponent<GhostPlayer>());
    // The template itself plays nothing.
    w.ghostTemplate->SetActive(false);
    return *loader;
}

TEST(GhostLoader, ReplaysTheOwnRecordFileFromItsFirstSample) {
    // The service knows nothing, so a ghost that appears must come from the file; the test also
    // checks that no request was made.
    GhostNetWorld w([](const SeenRequest&) { return CannedAnswer{404, {}, ""}; });
    const std::string path = GhostRecordFile::PathFor(w.data.Path(), "DevCourse").value();
    ASSERT_TRUE(GhostRecordFile::WriteText(path, GhostRecordText("DevCourse", 30)).ok());
    GhostLoader& loader = AddLoader<GhostLoader>(w);
    w.Frames(2);
    EXPECT_EQ(loader.mapid, "DevCourse");
    EXPECT_EQ(loader.filePath, path);
    ASSERT_EQ(w.Ghosts().size(), 1u);
    EXPECT_EQ(w.Ghosts()[0]->gd.moves.size(), 30u);
    // After two frames the ghost can be at most one sample in, which shows that the replay did not
    // start further along the 30 samples.
    EXPECT_LE(w.Ghosts()[0]->idxGhost, 1);
    EXPECT_TRUE(w.Requests().empty());
}

// No record file is written here, so the loader has nothing to read and says so in the log.
TEST(GhostLoader, ShowsNoGhostBeforeARunEndedOnTheLevel) {
    GhostNetWorld w([](const SeenRequest&) { return CannedAnswer{404, {}, ""}; });
    AddLoader<GhostLoader>(w);
    w.Frames(3);
    EXPECT_TRUE(w.Ghosts().empty());
    EXPECT_TRUE(w.log.HasSubstring("GhostLoader: no own ghost"));
}

// The record travels as JSON text inside a string member, so the loader parses twice: first the
// payload, then the text in ghost. A test can therefore break the inner record while the outer
// answer stays valid.
CannedAnswer RandomGhost(const std::string& recordText) {
    GetGhostPayload payload;
    payload.id = 3;
    payload.nick = "Ann";
    payload.mapname = payload.mapid = "DevCourse";
    payload.ghost = recordText;
    return {200, {{"Content-Type", "application/json"}}, json::ToJson(payload)};
}

TEST(GhostLoaderWebapi, StartsFourRandomGhostsAndReplacesEveryFinishedOne) {
    GhostNetWorld w([](const SeenRequest& r) {
        // Only the exact level address is answered with a ghost, so a wrongly built address shows
        // up as missing ghosts.
        if (r.target != "/ghosts/DevCourse") return CannedAnswer{404, {}, "{}"};
        return RandomGhost(GhostRecordText("DevCourse", 1));
    });
    AddLoader<GhostLoaderWebapi>(w);
    w.Frames(3);
    EXPECT_EQ(w.Requests("/ghosts/DevCourse").size(), 4u);
    EXPECT_EQ(w.Ghosts().size(), 4u);
    EXPECT_EQ(w.log.Count("Ghost nick: Ann"), 4);
    // One-sample ghosts end at their first tick; each one finished asks for a new one.
    w.Frames(8);
    EXPECT_GE(w.log.Count("On_GhostFinished"), 4);
    // Checks the balance rather than a fixed total, as the number finished depends on timing: four
    // finished ghosts mean 4 + 4 = 8 requests.
    EXPECT_EQ(w.Requests("/ghosts/DevCourse").size(), 4u + w.log.Count("On_GhostFinished"));
}

TEST(GhostLoaderWebapi, AnswersItCannotUseStartNoGhost) {
    struct Case {
        const char* name;
        CannedAnswer answer;
        const char* logPart;
    };
    // The three answers fail at successive stages: the HTTP status, the outer JSON, and the
    // cut-off record text inside a valid payload.
    const Case cases[] = {
        {"no ghosts of the level", {404, {}, "{\"error\":\"no ghosts\"}"}, "Error fetching ghost: HTTP 404"},
        {"not JSON", {200, {}, "<html>"}, "random ghost answer is not valid JSON"},
        {"no record inside", RandomGhost("{\"nick\":"), "carries no ghost record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GhostNetWorld w([&c](const SeenRequest&) { return c.answer; });
        AddLoader<GhostLoaderWebapi>(w);
        w.Frames(5);
        EXPECT_TRUE(w.Ghosts().empty());
        EXPECT_TRUE(w.log.HasSubstring(c.logPart));
        EXPECT_EQ(w.Requests().size(), 4u);  // nothing is retried
    }
}

TEST(GhostLoaderWebapi, TheSharedGameSceneAsksForNothing) {
    // The service would hand out a usable ghost, so the absence of ghosts is the loader's own
    // refusal; it is logged once for each of the four it starts with.
    GhostNetWorld w([](const SeenRequest&) { return RandomGhost(GhostRecordText("Game", 5)); }, "Game");
    AddLoader<GhostLoaderWebapi>(w);
    w.Frames(3);
    EXPECT_EQ(w.log.Count("Game icin ghost istendi, return ediliyor mapid hatali"), 4);
    EXPECT_TRUE(w.Requests().empty());
}

}  // namespace
}  // namespace echo::game::test
