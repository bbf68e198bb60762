#pragma once
// A level world for the ghost system's network side: a scene named like a level, a ghost template
// object, the game's HTTP client pointed at a loopback server whose answers the test chooses, a
// fresh persistent data folder and preferences. Frames wait for exchanges and file work in flight,
// as a simulated-clock run of the game does, so every case plays out the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game_components.h"
#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_spawner.h"
#include "game/record/ghost_messages.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/settings.h"
#include "platform/work/work_pool.h"
#include "tests/game/game_test_support.h"
#include "tests/platform/net/loopback_http_server.h"

namespace echo::game::test {

using echo::testing::CannedAnswer;
using echo::testing::LoopbackHttpServer;
using echo::testing::SeenRequest;

/// How the loopback service answers one request.
using ServiceRoute = std::function<CannedAnswer(const SeenRequest&)>;

class GhostNetWorld {
public:
    /// level names the active scene; route answers every request to the loopback service.
    explicit GhostNetWorld(ServiceRoute route, std::string level = "DevCourse")
        : route_(std::move(route)), server_([this](const SeenRequest& r) { return route_(r); }) {
        RegisterGameComponents();
        SettingsStore::Current().Clear();
        AppFolders::Current().SetPersistentDataPath(data.Path());
        const std::string base = server_.BaseUrl();
        SettingsStore& settings = SettingsStore::Current();
        settings.Set("Url_GetGhosts", base + "/ghost-api/get_ghosts/");
        settings.Set("urlGhostsBase", base + "/ghost/");
        settings.Set("urlWebApiBase", base);
        settings.Set("request_timeout_s", "1");
        SeedSharedRandom(11);
        HttpClient::SetDefault(&http);
        world = std::make_unique<World>(&clock);
        world->AddFrameService(&http);
        world->SetActiveScene(world->CreateScene(level));
        ghostTemplate = world->CreateObject("GhostTemplate");
        ghostTemplate->AddComponent<GhostPlayer>();
    }
    ~GhostNetWorld() {
        world.reset();
        HttpClient::SetDefault(nullptr);
        SettingsStore::Current().Clear();
        AppFolders::Current().SetPersistentDataPath("");
    }
    GhostNetWorld(const GhostNetWorld&) = delete;
    GhostNetWorld& operator=(const GhostNetWorld&) = delete;

    /// A spawner (with its client) copying ghostTemplate; it starts in the next frame.
    GhostSpawner& AddSpawner() {
        Object* holder = world->CreateObject("GhostSpawner");
        holder->AddComponent<GhostApi>();
        GhostSpawner* spawner = holder->AddComponent<GhostSpawner>();
        spawner->ghostPlayer = Ref<GhostPlayer>(ghostTemplate->GetComponent<GhostPlayer>());
        return *spawner;
    }

    /// One frame after the exchanges and file work in flight have ended.
    void Frame() {
        while (http.ActiveCount() > 0) {
            http.WaitForActivity(50);
            http.Poll();
        }
        WorkPool::Shared().WaitIdle();
        world->Frame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    /// The ghosts playing now (the template is inactive once a spawner started).
    std::vector<GhostPlayer*> Ghosts() const { return world->FindAll<GhostPlayer>(); }
    /// The requests the service saw whose target starts with prefix.
    std::vector<SeenRequest> Requests(const std::string& prefix = "") const {
        std::vector<SeenRequest> out;
        for (SeenRequest& r : server_.Requests()) {
            if (r.target.rfind(prefix, 0) == 0) out.push_back(std::move(r));
        }
        return out;
    }
    /// Every regular file under the data folder, as paths relative to it.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
            if (entry.is_regular_file()) out.push_back(std::filesystem::relative(entry.path(), data.Path()).string());
        }
        return out;
    }
    std::string BaseUrl() const { return server_.BaseUrl(); }

    LogCapture log;
    TempDir data;
    TempPreferences prefs;
    ManualClock clock{0.016};
    HttpClient http;
    std::unique_ptr<World> world;
    Object* ghostTemplate = nullptr;

private:
    ServiceRoute route_;
    LoopbackHttpServer server_;
};

/// A ghost record text of level with samples samples walking along +z.
std::string GhostRecordText(const std::string& level, int samples, const std::string& type = "success");
/// A ghost list text with one entry per (mapid, filename) pair.
std::string GhostListText(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace echo::game::test
