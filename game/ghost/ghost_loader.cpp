/*
 * Turns the active scene's name into a record file path, reads that file into ghostData and starts
 * a copy of the template ghost from it. Each step needs the one before it, and a failed step logs
 * and ends the chain without a ghost. SendGhost later uploads with the ghostData and filePath that
 * OnStart stored, and its callback puts the outcome into the send fields.
 */
#include "game/ghost/ghost_loader.h"

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_spawner.h"
#include "game/ghost/ghost_start.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/storage/app_folders.h"

namespace echo::game {

ECHO_REFLECT(GhostLoader, ECHO_FIELD(mapid), ECHO_FIELD(ghostPlayer), ECHO_FIELD(filePath), ECHO_METHOD(SendGhost))

std::string GhostLoader::AnswerText(const ResultGhostUpload* answer) {
    return answer ? json::ToJson(*answer) : std::string();
}

void GhostLoader::OnStart() {
    const Scene* active = GetWorld().ActiveScene();
    mapid = active ? active->Name() : std::string();
    auto path = GhostRecordFile::PathFor(AppFolders::Current().PersistentDataPath(), mapid);
    if (!path.ok()) {
        LogWarning("GhostLoader: " + path.error().message);
        return;
    }
    filePath = *path;
    auto record = GhostRecordFile::Read(filePath);
    if (!record.ok()) {
        // No run ended on this level yet: no ghost.
        LogInfo("GhostLoader: no own ghost (" + record.error().message + ")");
        return;
    }
    ghostData = std::move(*record);
    // A record of exactly kMaxSamples still plays. A longer one stays in ghostData, so SendGhost
    // can still pass it on.
    if (ghostData.moves.size() > GhostSpawner::kMaxSamples) {
        LogWarning("GhostLoader: the own record is longer than a run may be; not shown");
        return;
    }
    const GhostPlayer* templ = ghostPlayer.Get();
    if (!templ) {
        LogWarning("GhostLoader: no ghost template set");
        return;
    }
    StartGhostCopy(GetWorld(), *templ, ghostData, 0);
}

void GhostLoader::SendGhost() {
    GhostApi* api = GetComponent<GhostApi>();
    if (!api) api = GetWorld().Find<GhostApi>();
    if (!api) {
        sendError = "no GhostApi to send the ghost with";
        sendDone = true;
        LogError("err: " + sendError);
        return;
    }
    sendDone = false;
    // The answer can arrive after this component is gone, so the callback holds a Ref and looks it
    // up then. The two log lines need no loader and are written either way.
    Ref<GhostLoader> self(this);
    StartRoutine(api->SendRecordingRoutine(ghostData, filePath,
                                           [self](const ResultGhostUpload* answer, const std::string& error) {
                                               LogInfo("err: " + error);
                                               LogInfo("res: " + AnswerText(answer));
                                               if (GhostLoader* loader = self.Get()) {
                                                   loader->sendError = error;
                                                   loader->sendAnswer = AnswerText(answer);
                                                   // Set last, so code that sees sendDone true finds
                                                   // the error and answer of this request already in
                                                   // place.
                                                   loader->sendDone = true;
                                               }
                                           }));
}

}  // namespace echo::game
