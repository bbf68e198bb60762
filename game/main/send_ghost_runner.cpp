/*
 * Uploads one level's saved record without a GameSession, so it does the needed setup itself:
 * components, data folder, settings. It then builds a small world around the ghost loader, drives
 * its frames by hand until the loader reports the end, and prints the outcome on stdout.
 */
#include "game/main/send_ghost_runner.h"

#include <cstdio>

#include "game/game_components.h"
#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_loader.h"
#include "game/main/headless_runner.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/net/http_client.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/settings.h"

namespace echo::game {
namespace {

int Report(const std::string& level, const std::string& text, int code) {
    std::printf("send ghost %s: %s\n", level.c_str(), text.c_str());
    std::fflush(stdout);
    return code;
}

}  // namespace

int RunSendGhost(const RunnerOptions& options) {
    const std::string& level = options.sendGhost;
    RegisterGameComponents();
    AppFolders& folders = AppFolders::Current();
    // Must come before PathFor, which builds the record's path from this folder.
    if (!options.dataDir.empty()) folders.SetPersistentDataPath(options.dataDir);
    if (auto loaded = SettingsStore::Current().LoadFile(SettingsStore::DefaultFilePath()); !loaded)
        LogWarning("echorun: settings file ignored: " + loaded.error().message);
    auto path = GhostRecordFile::PathFor(folders.PersistentDataPath(), level);
    if (!path.ok()) return Report(level, path.error().message, kExitBadUsage);
    // Only a check: the record read here is dropped, and a missing or unreadable file ends the
    // command before any network use.
    if (auto record = GhostRecordFile::Read(*path); !record.ok())
        return Report(level, record.error().message, kExitSendFailed);

    HttpClient http;
    HttpClient::SetDefault(&http);
    int code = kExitSendFailed;
    {
        // The inner block destroys the world before the default client is cleared and http, which
        // the world uses as a frame service, goes away.
        ManualClock clock(0.016);
        World world(&clock);
        world.AddFrameService(&http);
        world.SetActiveScene(world.CreateScene(level));
        Object* holder = world.CreateObject("SendGhost");
        holder->AddComponent<GhostApi>();
        GhostLoader* loader = holder->AddComponent<GhostLoader>();
        world.Frame();  // the loader reads the record file when it starts
        loader->SendGhost();
        // Each frame waits for the exchange, which its own time-out bounds.
        for (int frame = 0; !loader->sendDone && frame < 100; ++frame) {
            // Without this wait the 100 frames could run out before an answer arrives.
            while (http.ActiveCount() > 0) {
                http.WaitForActivity(100);
                http.Poll();
            }
            world.Frame();
        }
        // Tested first, because an empty sendError means success only once the upload is done.
        if (!loader->sendDone) {
            Report(level, "the upload did not end", code);
        } else if (!loader->sendError.empty()) {
            Report(level, "failed: " + loader->sendError, code);
        } else {
            code = Report(level, loader->sendAnswer, kExitOk);
        }
    }
    HttpClient::SetDefault(nullptr);
    return code;
}

}  // namespace echo::game
