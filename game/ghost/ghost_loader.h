#pragma once
// Replays the player's own last run on the level, read from the level's record file, as one ghost
// from its first sample. Offers developers "send ghost": upload that file again.

#include <string>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GhostApi;
class GhostPlayer;

class GhostLoader : public Component {
    ECHO_COMPONENT(GhostLoader)

public:
    /// The level's map id; the active scene's name once started.
    std::string mapid = "-";
    /// The template ghost.
    Ref<GhostPlayer> ghostPlayer;
    /// The record read from the file.
    GhostData ghostData;
    /// Path of the level's record file.
    std::string filePath;
    /// The last "send ghost": done, its error text ("" on success) and the answer's text.
    bool sendDone = false;
    std::string sendError;
    std::string sendAnswer;

    /// Developer command "send ghost": uploads the record file again through a GhostApi on this
    /// object (or anywhere in the scene); logs "err: " and "res: " lines.
    void SendGhost();
    /// The upload answer as one text line ("" for none).
    static std::string AnswerText(const ResultGhostUpload* answer);

    void OnStart() override;
};

}  // namespace echo::game
