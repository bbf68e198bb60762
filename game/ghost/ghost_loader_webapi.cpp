/*
 * Requests ghost records over HTTP and turns each usable answer into a running copy of the
 * template ghost. GenerateNewGhost starts GetRandomGhost as a routine, whose callback hands the
 * answer to StartGhost. The finish event of GhostPlayer leads back to GenerateNewGhost, which
 * closes the loop. A failure at any step is not retried.
 */
#include "game/ghost/ghost_loader_webapi.h"

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_spawner.h"
#include "game/ghost/ghost_start.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"

namespace echo::game {

ECHO_REFLECT(GhostLoaderWebapi, ECHO_FIELD(mapid), ECHO_FIELD(ghostPlayer), ECHO_METHOD(GenerateNewGhost),
             ECHO_METHOD(On_GhostFinished))

void GhostLoaderWebapi::OnActivate() {
    Ref<GhostLoaderWebapi> self(this);
    // The event is one static object shared by all GhostPlayer instances, so ghosts started by
    // other components trigger a request here too.
    finishedSubscription_ = GhostPlayer::OnGhostFinished().Subscribe([self] {
        if (GhostLoaderWebapi* loader = self.Get()) loader->On_GhostFinished();
    });
}

void GhostLoaderWebapi::OnDeactivate() {
    GhostPlayer::OnGhostFinished().Unsubscribe(finishedSubscription_);
    finishedSubscription_ = 0;
}

void GhostLoaderWebapi::OnStart() {
    const Scene* active = GetWorld().ActiveScene();
    mapid = active ? active->Name() : std::string();
    // mapid must be set before this loop, because GenerateNewGhost checks it and builds the
    // request from it.
    for (int i = 0; i < 4; ++i) GenerateNewGhost(true);
}

void GhostLoaderWebapi::On_GhostFinished() {
    LogInfo("On_GhostFinished");
    GenerateNewGhost(false);
}

void GhostLoaderWebapi::GenerateNewGhost(bool randomStart) {
    if (mapid == "Game") {
        LogInfo("Game icin ghost istendi, return ediliyor mapid hatali");
        return;
    }
    Ref<GhostLoaderWebapi> self(this);
    StartRoutine(GetRandomGhost(mapid, [self, randomStart](const GetGhostPayload* answer, const std::string& error) {
        GhostLoaderWebapi* loader = self.Get();
        // GetRandomGhost has already logged a failure, so this just drops it, as it drops an
        // answer that arrives after the loader is gone.
        if (!loader || !answer || !error.empty()) return;
        loader->StartGhost(*answer, randomStart);
    }));
}

void GhostLoaderWebapi::StartGhost(const GetGhostPayload& answer, bool randomStart) {
    // The ghost field is itself JSON text inside the JSON answer, so the record needs this second
    // parse after the one in GetRandomGhost.
    auto record = json::FromJson<GhostData>(answer.ghost);
    if (!record.ok()) {
        LogWarning("random ghost of " + mapid + " carries no ghost record: " + record.error().message);
        return;
    }
    if (record->moves.size() > GhostSpawner::kMaxSamples) {
        LogWarning("random ghost of " + mapid + " is longer than a run may be; skipped");
        return;
    }
    ghostData = std::move(*record);
    const GhostPlayer* templ = ghostPlayer.Get();
    if (!templ) return;
    const int samples = static_cast<int>(ghostData.moves.size());
    // An empty record skips the draw and starts at 0. With 300 samples and a start of 250, the
    // ghost reads samples 250 to 299, which is 50 ticks or about 5 seconds.
    const int start = randomStart && samples > 0 ? RandomRange(0, samples) : 0;
    StartGhostCopy(GetWorld(), *templ, ghostData, start);
}

Routine GhostLoaderWebapi::GetRandomGhost(std::string mapid, RandomGhostCallback callback) {
    const std::string url = GhostApi::urlWebApiBase.Get() + "/ghosts/" + mapid;
    LogInfo(url);
    // Capturing callback by reference works because the parameter lives in the coroutine's frame,
    // which outlasts the wait below.
    auto fail = [&callback](const std::string& error) {
        LogError("Error fetching ghost: " + error);
        if (callback) callback(nullptr, error);
    };
    HttpClient* http = GhostApi::Client("a random ghost");
    if (!http) {
        fail("no HTTP client");
        co_return;
    }
    HttpRequestPtr req = http->Get(url, GhostApi::RequestOptions());
    co_await UntilDone(*req);
    if (!req->Succeeded()) {
        fail(req->Error());
        co_return;
    }
    auto answer = json::FromJson<GetGhostPayload>(req->Body());
    if (!answer.ok()) {
        fail("random ghost answer is not valid JSON: " + answer.error().message);
        co_return;
    }
    LogInfo("Ghost nick: " + answer->nick);
    // The pointer refers to a local of this routine, so the callback must use or copy the answer
    // before it returns.
    if (callback) callback(&*answer, "");
}

}  // namespace echo::game
