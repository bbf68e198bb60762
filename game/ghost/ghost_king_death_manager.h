#pragma once
// How the ghosts' runs ended, on the HUD: a ghost that reaches the finish becomes the king (its
// nickname and flag in the king panel; the latest one wins), and a ghost that died gets a death
// line with its nickname and flag for 3 seconds. It listens while it is active.

#include "game/record/ghost_data.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class GhostPlayer;

class GhostKingDeathManager : public Component {
    ECHO_COMPONENT(GhostKingDeathManager)

public:
    /// Seconds a ghost's death line stays.
    static constexpr float kDeathLineSeconds = 3.0f;

    /// The king panel, shown at the first ghost success.
    Ref<Object> panelKingKose;
    /// The king's nickname.
    Ref<TextLabel> kingKoseTxt;
    /// The king's flag.
    Ref<Image> kingFlag;
    /// Container of the ghost death lines, shown at the first ghost death.
    Ref<Object> panelDeathPanel;
    /// One death line (a template) with a DeathControlPanelItem on itself or a child.
    Ref<Object> panelDeathItem;
    /// The finish panel (optional): while it shows, deaths still get their lines but the list stays
    /// hidden, since the panel's card takes its place on a phone.
    Ref<Object> finishPanel;

    /// A ghost reached the finish: it becomes the king.
    void On_GhostSuccess(const GhostData& gd, GhostPlayer& gp);
    /// A ghost died: a death line with its nickname and flag for 3 seconds.
    void On_GhostDeath(const GhostData& gd, GhostPlayer& gp);

    void OnActivate() override;
    void OnDeactivate() override;

private:
    SubscriptionId deathSubscription_ = 0;
    SubscriptionId successSubscription_ = 0;
};

}  // namespace echo::game
