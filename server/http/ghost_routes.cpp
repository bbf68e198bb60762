// Every route of ghostd, in one table. To add one: a handler on GhostService, a row here, a line
// in the README's route list.

#include "server/http/ghost_service.h"

namespace ghostd {

std::span<const RouteSpec> GhostService::Routes() {
    using S = GhostService;
    static const RouteSpec routes[] = {
        // method, path, prefix, handler, store, metric, [inMemory, commit, refusal]
        {"GET", "/ghost-api/get_ghosts/", false, &S::ServeList, StoreUse::None, "ghost_list"},
        {"GET", "/ghost/", true, &S::ServeFile, StoreUse::Reads, "ghost_file", &S::FileInMemory},
        {"POST", "/ghostupload", false, &S::ServeUpload, StoreUse::Writes, "upload", nullptr, &S::CommitUpload,
         &S::RefuseUpload},
        {"GET", "/ghosts/", true, &S::ServeRandom, StoreUse::Reads, "random_ghost"},
        {"GET", "/leaderboard/", true, &S::ServeLeaderboard, StoreUse::Reads, "leaderboard"},
        {"GET", "/record/", true, &S::ServeRecord, StoreUse::Reads, "record"},
        {"GET", "/deaths/", true, &S::ServeDeaths, StoreUse::Reads, "deaths"},
        {"GET", "/level/", true, &S::ServeLevelPage, StoreUse::Reads, "level_page"},
        {"GET", "/", false, &S::ServeHome, StoreUse::None, "home"},
        // The web build reads files from disk, so off the event loop.
        {"GET", "/play/", true, &S::ServePlay, StoreUse::Reads, "play"},
        {"GET", "/play", false, &S::ServePlayFolder, StoreUse::None, "play_folder"},
        {"GET", "/healthz", false, &S::Health, StoreUse::None, "healthz"},
        {"GET", "/metrics", false, &S::MetricsPage, StoreUse::None, "metrics"},
    };
    return routes;
}

}  // namespace ghostd
