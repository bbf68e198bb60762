#pragma once
// Keeps a stream of random ghosts of the current level from the service: four at random points of
// their runs at start, then one more from its beginning each time any ghost finishes.

#include <functional>
#include <string>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GhostPlayer;

class GhostLoaderWebapi : public Component {
    ECHO_COMPONENT(GhostLoaderWebapi)

public:
    /// The level's map id; the active scene's name once started.
    std::string mapid = "-";
    /// The template ghost.
    Ref<GhostPlayer> ghostPlayer;
    /// The record of the ghost received last.
    GhostData ghostData;

    /// Called with the answer (null after a failure) and the error text ("" on success).
    using RandomGhostCallback = std::function<void(const GetGhostPayload*, const std::string&)>;

    /// Requests a random ghost of the level and starts it (at a random sample when randomStart).
    void GenerateNewGhost(bool randomStart);
    /// Any ghost finished: request a new one from its beginning.
    void On_GhostFinished();
    /// GET urlWebApiBase + "/ghosts/" + mapid; answers that are not valid JSON are failures.
    Routine GetRandomGhost(std::string mapid, RandomGhostCallback callback);

    void OnActivate() override;
    void OnDeactivate() override;
    void OnStart() override;

private:
    void StartGhost(const GetGhostPayload& answer, bool randomStart);

    SubscriptionId finishedSubscription_ = 0;
};

}  // namespace echo::game
