/*
 * Switches the level's panels, messages and buttons in answer to the run. The player's death opens
 * the death panel, ShowFinishCanvas opens the finish panel, and the continue event closes both.
 * OnStart finds the peers, hides the panels, connects each button to its handler and lays out the
 * finish row. The handlers either call PlayerGame or request another scene, and skip stores an
 * unlock first. A king waits behind an open finish panel, with kingCrowned_ as the reminder to
 * bring the name back afterwards.
 */
#include "game/level/gui_manager.h"

#include <algorithm>
#include <vector>

#include "game/input/input_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/level_settings.h"
#include "game/level/map_request.h"
#include "game/level/message_lane.h"
#include "game/level/player_game.h"
#include "game/level/raycast_check.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "game/shared/audio_manager.h"
#include "game/shared/level_list.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_label.h"

namespace echo::game {

// The peers that OnStart looks up, needKeyBool and kingCrowned_ are not listed: they are filled
// while the level runs.
ECHO_REFLECT(GuiManager, ECHO_FIELD(levelList), ECHO_FIELD(dieCanvas), ECHO_FIELD(finishCanvas),
             ECHO_FIELD(dieRetryButton), ECHO_FIELD(dieMainMenuButton), ECHO_FIELD(retryButton),
             ECHO_FIELD(mainMenuButton), ECHO_FIELD(nextLevelButton), ECHO_FIELD(checkpointButton),
             ECHO_FIELD(skipButton), ECHO_FIELD(currentNextLevelText), ECHO_FIELD(checkpointSavedText),
             ECHO_FIELD(lostHeartText), ECHO_FIELD(needKeyText), ECHO_FIELD(starTargetText), ECHO_FIELD(checkpointImg),
             ECHO_FIELD(heartManager), ECHO_FIELD(keyManager), ECHO_FIELD(finishStar1), ECHO_FIELD(finishStar2),
             ECHO_FIELD(finishStar3), ECHO_FIELD(goldStar), ECHO_FIELD(greyStar), ECHO_FIELD(bestTimeText),
             ECHO_FIELD(kingPanel), ECHO_FIELD(kingNickText), ECHO_FIELD(kingFlag), ECHO_FIELD(messageLane),
             ECHO_FIELD(itemRows), ECHO_FIELD(deathList), ECHO_FIELD(finishTitleText), ECHO_FIELD(mapButton),
             ECHO_FIELD(courseCompleteTitle), ECHO_FIELD(levelCompleteTitle), ECHO_METHOD(OnMapButtonClick),
             ECHO_METHOD(ShowCheckpointText), ECHO_METHOD(ShowHeartText), ECHO_METHOD(ShowNeedKeyText),
             ECHO_METHOD(HideCheckpointText), ECHO_METHOD(HideHeartText), ECHO_METHOD(HideNeedKeyText),
             ECHO_METHOD(ShowFinishCanvas), ECHO_METHOD(On_PlayerDied), ECHO_METHOD(On_PlayerContinue),
             ECHO_METHOD(OnRetryButtonClick), ECHO_METHOD(OnCheckpointClicked), ECHO_METHOD(OnSkipButtonClick),
             ECHO_METHOD(OnNextLevelClicked), ECHO_METHOD(OnMainMenuButtonClick))

namespace {

// Like the helpers below, does nothing when the reference is empty, so a scene can leave out a
// panel, text or picture without a check at each call.
void SetActive(const Ref<Object>& object, bool active) {
    if (Object* target = object.Get()) target->SetActive(active);
}

// A text's own object is what shows or hides it.
void SetTextShown(const Ref<TextLabel>& label, bool shown) {
    if (TextLabel* text = label.Get()) text->GetObject().SetActive(shown);
}

// A message of the lane takes it: whatever else the lane showed hides.
void ClaimLane(const Ref<MessageLane>& lane, const Ref<TextLabel>& label) {
    MessageLane* strip = lane.Get();
    const TextLabel* text = label.Get();
    if (strip && text) strip->Claim(text->GetObject());
}

void SetText(const Ref<TextLabel>& label, std::string value) {
    if (TextLabel* text = label.Get()) text->text = std::move(value);
}

void SetSprite(const Ref<Image>& image, const std::string& sprite) {
    if (Image* picture = image.Get()) picture->sprite = sprite;
}

// Spreads the shown ones of a row of buttons evenly about the row's middle, one step apart (the
// scene's gap between the first two), so a hidden Next leaves no hole at the side.
void CentreShownButtons(const std::vector<Object*>& row) {
    // Both measures come from the whole row, hidden buttons included. With four at x -300, -100,
    // 100 and 300 the middle is 0 and the step 200; three shown ones go to -200, 0 and 200, two to
    // -100 and 100. The moves overwrite the positions measured, so a second pass over the same row
    // could start from a shifted middle.
    std::vector<RectTransform*> rects;
    for (Object* button : row)
        if (RectTransform* rect = button ? button->GetComponent<RectTransform>() : nullptr) rects.push_back(rect);
    // A single button gives no step to measure, so it stays where the scene put it.
    if (rects.size() < 2) return;
    const float middle = (rects.front()->anchoredPosition.x + rects.back()->anchoredPosition.x) * 0.5f;
    const float step = rects[1]->anchoredPosition.x - rects[0]->anchoredPosition.x;
    std::vector<RectTransform*> shown;
    for (RectTransform* rect : rects)
        if (rect->GetObject().ActiveSelf()) shown.push_back(rect);
    // With nothing shown the loop body is not entered, so the unsigned size() - 1 is never taken
    // from 0.
    for (std::size_t k = 0; k < shown.size(); ++k)
        shown[k]->anchoredPosition.x =
            middle + step * (static_cast<float>(k) - static_cast<float>(shown.size() - 1) * 0.5f);
}

}  // namespace

void GuiManager::OnActivate() {
    // The lambdas hold a bare this, so these subscriptions must not outlive the component;
    // OnDeactivate drops both.
    diedSubscription_ = ScopedSubscription(PlayerGame::OnPlayerDied(), [this] { On_PlayerDied(); });
    continueSubscription_ = ScopedSubscription(PlayerGame::OnPlayerContinue(), [this] { On_PlayerContinue(); });
}

void GuiManager::OnDeactivate() {
    diedSubscription_.Reset();
    continueSubscription_.Reset();
}

void GuiManager::OnStart() {
    // Done ahead of the settings check, so the king panel starts hidden in a scene without
    // LevelSettings too.
    SetActive(kingPanel, false);
    if (AudioManager* audio = AudioManager::i.Get()) audio->GameMusic("gamemusic");
    World& world = GetWorld();
    inputManager = Ref<InputManager>(world.Find<InputManager>());
    playerGame = Ref<PlayerGame>(world.Find<PlayerGame>());
    levelSettings = Ref<LevelSettings>(world.Find<LevelSettings>());
    timeManager = Ref<TimeManager>(world.Find<TimeManager>());
    starManager = Ref<StarManager>(world.Find<StarManager>());
    const LevelSettings* settings = levelSettings.Get();
    // Without settings the rest is skipped: the death and finish panels keep the state the scene
    // gave them and no button gets a handler.
    if (!settings) {
        LogWarning("Level settings not found for GuiManager");
        return;
    }
    SetText(starTargetText, settings->targetTime);
    SetActive(dieCanvas, false);
    SetActive(finishCanvas, false);
    WireButton(skipButton, &GuiManager::OnSkipButtonClick);
    WireButton(dieRetryButton, &GuiManager::OnRetryButtonClick);
    WireButton(dieMainMenuButton, &GuiManager::OnMainMenuButtonClick);
    WireButton(retryButton, &GuiManager::OnRetryButtonClick);
    WireButton(mainMenuButton, &GuiManager::OnMainMenuButtonClick);
    WireButton(nextLevelButton, &GuiManager::OnNextLevelClicked);
    WireButton(checkpointButton, &GuiManager::OnCheckpointClicked);
    WireButton(mapButton, &GuiManager::OnMapButtonClick);
    // Next and map exclude each other, since IsLastLevel demands that there is no next level. Both
    // must be switched before the row is centred, because CentreShownButtons reads which buttons
    // are active.
    SetActive(nextLevelButton, levelList && levelList->GetNextLevel(world).has_value());
    SetActive(mapButton, IsLastLevel());
    CentreShownButtons({retryButton.Get(), mainMenuButton.Get(), nextLevelButton.Get(), mapButton.Get()});
}

// Adds handler to the Button carried by the object; a missing object or one without a Button is
// passed over. Each call adds another listener, so wiring the same button twice would run its
// handler twice per click.
void GuiManager::WireButton(const Ref<Object>& button, void (GuiManager::*handler)()) {
    Object* target = button.Get();
    Button* control = target ? target->GetComponent<Button>() : nullptr;
    if (!control) return;
    // The listener keeps a Ref and asks it at each click instead of holding a bare this, so a
    // click with no HUD behind the Ref calls nothing.
    Ref<GuiManager> self(this);
    control->onClick.AddListener([self, handler] {
        if (GuiManager* gui = self.Get()) (gui->*handler)();
    });
}

void GuiManager::ShowKing(std::string name, std::string flag) {
    SetText(kingNickText, std::move(name));
    SetSprite(kingFlag, flag);
    // A king without a flag picture shows the name alone, not a blank box.
    if (Image* image = kingFlag.Get()) image->GetObject().SetActive(!flag.empty());
    // The finish panel's card takes the top of the screen; a king crowned under it is not drawn over it.
    const Object* finish = finishCanvas.Get();
    // Noted even when the panel stays hidden now: On_PlayerContinue reads it to show the king once
    // the finish panel closes.
    kingCrowned_ = true;
    SetActive(kingPanel, !(finish && finish->ActiveSelf()));
}

// The three short messages follow one pattern: claim the lane, show the own text, schedule its
// hiding, hide the other two. The others are hidden by name because ClaimLane does nothing when
// the scene has no lane.
void GuiManager::ShowCheckpointText() {
    ClaimLane(messageLane, checkpointSavedText);
    SetTextShown(checkpointSavedText, true);
    CallLater(&GuiManager::HideCheckpointText, 2.0);
    HideHeartText();
    HideNeedKeyText();
}

void GuiManager::ShowHeartText() {
    ClaimLane(messageLane, lostHeartText);
    SetTextShown(lostHeartText, true);
    CallLater(&GuiManager::HideHeartText, 3.0);
    HideCheckpointText();
    HideNeedKeyText();
}

void GuiManager::ShowNeedKeyText() {
    // A repeated call while the message is up neither restarts its 2 s nor schedules a second
    // hide.
    if (needKeyBool) return;
    ClaimLane(messageLane, needKeyText);
    SetTextShown(needKeyText, true);
    CallLater(&GuiManager::HideNeedKeyText, 2.0);
    needKeyBool = true;
    HideHeartText();
    HideCheckpointText();
}

void GuiManager::HideCheckpointText() {
    SetTextShown(checkpointSavedText, false);
}

void GuiManager::HideHeartText() {
    SetTextShown(lostHeartText, false);
}

void GuiManager::HideNeedKeyText() {
    SetTextShown(needKeyText, false);
    // Cleared here and not only by the timer's call, because another message can push this one out
    // early; if it stayed set, ShowNeedKeyText would refuse to show it again.
    needKeyBool = false;
}

void GuiManager::On_PlayerDied() {
    const PlayerGame* player = playerGame.Get();
    // No player or no probe counts as no checkpoint, and the button stays hidden.
    const RaycastCheck* probe = player ? player->rayCheck.Get() : nullptr;
    SetActive(checkpointButton, probe && probe->checkpointActive);
    SetActive(dieCanvas, true);
}

void GuiManager::On_PlayerContinue() {
    SetActive(dieCanvas, false);
    // Read before finishCanvas is switched off below, or the test would always fail. After a plain
    // death the finish panel was not open, so the rows and the king are left as they are.
    const Object* finish = finishCanvas.Get();
    if (finish && finish->ActiveSelf()) {
        SetActive(itemRows, true);
        if (kingCrowned_) SetActive(kingPanel, true);
    }
    SetActive(finishCanvas, false);
}

void GuiManager::ShowFinishCanvas() {
    SetActive(checkpointButton, false);
    SetActive(kingPanel, false);
    SetActive(itemRows, false);
    SetActive(deathList, false);
    if (MessageLane* lane = messageLane.Get()) lane->Clear();
    // Needed beside clearing the lane because it also resets needKeyBool, so the key message can
    // show again after a retry.
    HideNeedKeyText();
    SetActive(finishCanvas, true);
    World& world = GetWorld();
    const Scene* active = world.ActiveScene();
    const std::string scene = active ? active->Name() : std::string();
    std::optional<std::string> next = levelList ? levelList->GetNextLevel(world) : std::nullopt;
    // After the last level the finish is the course's: its totals instead of "Level10 >".
    const bool courseComplete = IsLastLevel();
    SetText(finishTitleText, courseComplete ? courseCompleteTitle : levelCompleteTitle);
    SetText(currentNextLevelText, courseComplete ? CourseTotalsText() : scene + " > " + next.value_or(""));
    // A negative best (a clock set back, kept by an older build) is shown as no time at all.
    const float best = std::max(PreferencesOf(GetWorld()).GetFloat(BestTimeKey(scene), 0.0f), 0.0f);
    SetText(bestTimeText, "Best Time: " + TimeManager::FloatTimeSpan(best));
    // Falls back to a search by type when OnStart found no star manager.
    const StarManager* starsHeld = starManager ? starManager.Get() : world.Find<StarManager>();
    const int32_t count = starsHeld ? starsHeld->collectedStars : 0;
    // A count outside 1 to 3 lights no star, so 0 and 4 both show three grey ones; 2 gives gold,
    // gold, grey.
    const bool inRange = count >= 1 && count <= 3;
    SetSprite(finishStar1, inRange ? goldStar : greyStar);
    SetSprite(finishStar2, inRange && count >= 2 ? goldStar : greyStar);
    SetSprite(finishStar3, inRange && count >= 3 ? goldStar : greyStar);
}

void GuiManager::OnRetryButtonClick() {
    LogInfo("OnRetryButtonClick");
    // No panel is closed here; that happens in On_PlayerContinue when the player's event arrives.
    if (PlayerGame* player = GetWorld().Find<PlayerGame>()) player->On_RetryPlayer();
}

void GuiManager::OnCheckpointClicked() {
    LogInfo("OnCheckpointClicked");
    if (PlayerGame* player = GetWorld().Find<PlayerGame>()) player->On_CheckpointSpawn();
}

void GuiManager::OnSkipButtonClick() {
    World& world = GetWorld();
    std::optional<std::string> next = levelList ? levelList->GetNextLevel(world) : std::nullopt;
    // The button shows only with a next level; a press without one changes nothing.
    if (!next) return;
    PreferencesStore& prefs = PreferencesOf(GetWorld());
    // The unlock is stored before the load is requested. The result of Save is dropped, so a
    // failed write doesn't keep the player from the next level.
    prefs.SetString(MapUnlockedKey(*next), *next);
    (void)prefs.Save();
    world.RequestLoadScene(*next);
}

void GuiManager::OnNextLevelClicked() {
    World& world = GetWorld();
    std::optional<std::string> next = levelList ? levelList->GetNextLevel(world) : std::nullopt;
    // Only loads; unlike skip, it writes no unlock.
    if (next) world.RequestLoadScene(*next);
}

bool GuiManager::IsLastLevel() const {
    if (!levelList) return false;
    const World& world = GetWorld();
    const Scene* active = world.ActiveScene();
    if (!active) return false;
    const auto& scenes = levelList->sceneNames;
    // The empty test must come first, as back() on an empty vector is undefined. The name is
    // compared as well because a scene outside the list may have no next level either.
    return !scenes.empty() && scenes.back() == active->Name() && !levelList->GetNextLevel(world).has_value();
}

// Three listed levels with 3 stars in 40.5 s, 2 stars in 61.25 s and one not played give "★ 5 / 9
// ·  all levels in 01:41.750".
std::string GuiManager::CourseTotalsText() const {
    if (!levelList) return std::string();
    const PreferencesStore& prefs = PreferencesOf(GetWorld());
    int stars = 0;
    // Summed in double and narrowed once at the end, so rounding doesn't pile up over a long list.
    double seconds = 0.0;
    for (const std::string& scene : levelList->sceneNames) {
        const int32_t earned = prefs.GetInt(StarCountKey(scene), 0);
        // A stored count out of range is left out, not clamped, matching the stars drawn by
        // ShowFinishCanvas.
        if (earned >= 1 && earned <= 3) stars += earned;
        seconds += std::max(prefs.GetFloat(BestTimeKey(scene), 0.0f), 0.0f);
    }
    const int all = 3 * static_cast<int>(levelList->sceneNames.size());
    return "\u2605 " + std::to_string(stars) + " / " + std::to_string(all) + "  \u00b7  all levels in " +
           TimeManager::FloatTimeSpan(static_cast<float>(seconds));
}

void GuiManager::OnMapButtonClick() {
    // Must precede the scene request, so the wish is already noted when the menu starts.
    RequestMapOnMenuStart();
    OnMainMenuButtonClick();
}

void GuiManager::OnMainMenuButtonClick() {
    Cursor& cursor = CursorOf(GetWorld());
    // The menu is worked with the pointer, so it is freed here in case play had locked or hidden
    // it.
    cursor.Unlock();
    cursor.Show();
    GetWorld().RequestLoadScene("Menu");
}

}  // namespace echo::game
