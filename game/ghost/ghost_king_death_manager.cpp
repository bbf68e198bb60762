/*
 * Turns the endings of ghost runs into HUD changes. While the component is active it is subscribed
 * to two static GhostPlayer events, and each handler copies the nickname and flag from the ghost
 * that raised the event. That read must happen inside the handler, because GhostPlayer::Finish
 * destroys the ghost right after raising. A missing panel, label or image is skipped, so a partly
 * wired HUD still works.
 */
#include "game/ghost/ghost_king_death_manager.h"

#include <string>

#include "game/ghost/ghost_player.h"
#include "game/shared/death_control_panel_item.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace echo::game {

ECHO_REFLECT(GhostKingDeathManager, ECHO_FIELD(panelKingKose), ECHO_FIELD(kingKoseTxt), ECHO_FIELD(kingFlag),
             ECHO_FIELD(panelDeathPanel), ECHO_FIELD(panelDeathItem), ECHO_FIELD(finishPanel))

namespace {

// Reads the label over the ghost, not gd.nick: GhostPlayer::OnStart writes a role or generated
// name there, so the two can differ.
std::string ShownNick(const GhostPlayer& gp) {
    const TextMesh* label = gp.txtNick.Get();
    return label ? label->text : std::string();
}

std::string ShownFlag(const GhostPlayer& gp) {
    const SpriteRenderer* flag = gp.ghostFlag.Get();
    return flag ? flag->picture : std::string();
}

}  // namespace

void GhostKingDeathManager::OnActivate() {
    // The callbacks capture this and the events are static, so the ids are kept for OnDeactivate
    // to end both subscriptions.
    deathSubscription_ =
        GhostPlayer::OnGhostDeath().Subscribe([this](const GhostData& gd, GhostPlayer& gp) { On_GhostDeath(gd, gp); });
    successSubscription_ = GhostPlayer::OnGhostSuccess().Subscribe(
        [this](const GhostData& gd, GhostPlayer& gp) { On_GhostSuccess(gd, gp); });
}

void GhostKingDeathManager::OnDeactivate() {
    GhostPlayer::OnGhostDeath().Unsubscribe(deathSubscription_);
    GhostPlayer::OnGhostSuccess().Unsubscribe(successSubscription_);
    deathSubscription_ = successSubscription_ = 0;
}

void GhostKingDeathManager::On_GhostSuccess(const GhostData& gd, GhostPlayer& gp) {
    const std::string flag = ShownFlag(gp);
    LogInfo("On_GhostSuccess: " + gd.nick + " " + flag);
    if (Object* panel = panelKingKose.Get()) panel->SetActive(true);
    if (TextLabel* label = kingKoseTxt.Get()) label->text = ShownNick(gp);
    if (Image* image = kingFlag.Get()) {
        image->sprite = flag;
        // No picture would draw a blank box beside the name.
        image->GetObject().SetActive(!flag.empty());
    }
}

void GhostKingDeathManager::On_GhostDeath(const GhostData& gd, GhostPlayer& gp) {
    const std::string flag = ShownFlag(gp);
    LogInfo("On_GhostDeath: " + gd.nick + " " + flag);
    Object* container = panelDeathPanel.Get();
    const Object* finish = finishPanel.Get();
    // An unset finish panel counts as not showing. A container that is already visible is left as
    // it is.
    if (container && !(finish && finish->ActiveSelf())) container->SetActive(true);
    const Object* templ = panelDeathItem.Get();
    if (!templ) return;
    // The copy keeps the template's local placement inside the container and goes last in it.
    Object* line = GetWorld().Instantiate(*templ, container);
    line->SetActive(true);
    auto* item = line->GetComponentInChildren<DeathControlPanelItem>(true);
    if (!item) {
        LogError("GhostKingDeathManager: the death line has no DeathControlPanelItem");
        // The line's removal is timed through its item, so without one it would stay in the list.
        GetWorld().Destroy(line);
        return;
    }
    item->StartDestroy(kDeathLineSeconds);
    item->Fill(ShownNick(gp), flag);
}

}  // namespace echo::game
