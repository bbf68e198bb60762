/*
 * Rebuilds the level map from the level list and the preferences store each time the component is
 * activated. DisplayLevels drops the old tiles, spawns one copy of the template per level name,
 * has FillTile dress each copy and then totals the stars. Stars and unlocks are not cached between
 * rebuilds, so a change in the store shows the next time the map is activated. The tiles kept in
 * levelItems let CloseButtonPanels reach their button panels later.
 */
#include "game/menu/map_canvas.h"

#include "game/menu/level_item.h"
#include "game/menu/level_pictures.h"
#include "game/menu/level_unlock.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(MapCanvas, ECHO_FIELD(levelList), ECHO_FIELD(levelObj), ECHO_FIELD(mapContent), ECHO_FIELD(goldStarSprite),
             ECHO_FIELD(grayStarSprite), ECHO_FIELD(gameModeCanvas), ECHO_FIELD(starsTotalText),
             ECHO_METHOD(DisplayLevels), ECHO_METHOD(CloseButtonPanels))

namespace {

// Card colours of tiles without a picture, one per level in turn.
constexpr Color kCardColours[] = {
    {0.23f, 0.51f, 0.96f, 1.0f}, {0.18f, 0.75f, 0.44f, 1.0f}, {0.95f, 0.65f, 0.09f, 1.0f}, {0.90f, 0.28f, 0.30f, 1.0f},
    {0.55f, 0.36f, 0.96f, 1.0f}, {0.08f, 0.72f, 0.65f, 1.0f}, {0.93f, 0.28f, 0.60f, 1.0f}, {0.98f, 0.45f, 0.09f, 1.0f},
    {0.05f, 0.65f, 0.91f, 1.0f}, {0.52f, 0.80f, 0.09f, 1.0f},
};

// Golds the stars from the left: a count of 2 changes star1 and star2 and leaves star3 with the
// template's picture.
void ShowStars(LevelItem& item, int count, const std::string& gold) {
    Image* stars[] = {item.star1.Get(), item.star2.Get(), item.star3.Get()};
    // Only 1..3 is a star count; anything else leaves the template's gray stars.
    if (count < 1 || count > 3) return;
    for (int k = 0; k < count; ++k)
        if (stars[k]) stars[k]->sprite = gold;
}

void HideStars(LevelItem& item) {
    for (Image* star : {item.star1.Get(), item.star2.Get(), item.star3.Get()})
        if (star) star->GetObject().SetActive(false);
}

}  // namespace

void MapCanvas::OnActivate() {
    DisplayLevels();
}

void MapCanvas::CleanContentUi(Object* parentObject) {
    if (!parentObject) return;
    // The local copy keeps the loop independent of the parent's own child list while children are
    // being destroyed.
    const std::vector<Object*> children = parentObject->Children();
    for (Object* child : children) {
        // Destruction waits for the end of the frame, so without this the old tiles would still
        // show beside the new ones.
        child->SetActive(false);
        GetWorld().Destroy(child);
    }
}

void MapCanvas::CloseButtonPanels() {
    for (const Ref<Object>& tile : levelItems) {
        LevelItem* item = tile ? tile->GetComponent<LevelItem>() : nullptr;
        if (item && item->buttonPanel) item->buttonPanel->SetActive(false);
    }
}

void MapCanvas::DisplayLevels() {
    // Cleared first so that levelItems holds tiles of this rebuild only. The old tiles go even
    // when the check below stops for a missing list or template.
    levelItems.clear();
    CleanContentUi(mapContent.Get());
    if (!levelList || !levelObj || !mapContent) return;
    const std::size_t count = levelList->levelNames.size();
    for (std::size_t index = 0; index < count; ++index) {
        Object* tile = GetWorld().Instantiate(*levelObj, mapContent.Get());
        // After a failed spawn, positions in levelItems no longer match level indexes; FillTile is
        // therefore given the list index.
        if (!tile) continue;
        levelItems.emplace_back(tile);
        FillTile(*tile, index);
    }
    ShowStarsTotal(count);
}

void MapCanvas::ShowStarsTotal(std::size_t levels) {
    TextLabel* label = starsTotalText.Get();
    if (!label) return;
    int earned = 0;
    const PreferencesStore& store = PreferencesOf(GetWorld());
    // Stored counts outside 1 to 3 add nothing: 3, 2 and 7 over three levels give "5 / 9". A short
    // scene list limits the sum but not the maximum, which counts level names.
    for (std::size_t index = 0; index < levels && index < levelList->sceneNames.size(); ++index) {
        const int stars = store.GetInt(StarCountKey(levelList->sceneNames[index]), 0);
        if (stars >= 1 && stars <= 3) earned += stars;
    }
    label->text = std::to_string(earned) + " / " + std::to_string(3 * levels);
}

void MapCanvas::FillTile(Object& tile, std::size_t index) {
    LevelItem* item = tile.GetComponent<LevelItem>();
    if (!item) return;
    item->mapCanvas = Ref<MapCanvas>(this);
    const LevelList& list = *levelList;
    // The list is documented to hold as many scenes and pictures as names; a short one leaves
    // blanks.
    item->sceneName = index < list.sceneNames.size() ? list.sceneNames[index] : std::string();
    // Named after its level, so scripts and tests can reach a tile by path
    // ("LevelMap/Content/Level1").
    if (!item->sceneName.empty()) tile.SetName(item->sceneName);
    const std::string sprite = index < list.levelSprites.size() ? list.levelSprites[index] : std::string();
    const bool hasPicture = LevelPictureAvailable(sprite);
    if (Image* picture = item->levelImg.Get()) {
        picture->sprite = sprite;
        // Picture and number stand in for each other: the number below gets the opposite state, so
        // a tile without a picture can still be identified.
        picture->GetObject().SetActive(hasPicture);
    }
    if (TextLabel* number = item->levelNumberText.Get()) {
        number->text = std::to_string(index + 1);
        number->GetObject().SetActive(!hasPicture);
    }
    // The modulo wraps round the ten colours, so index 10 gets the first one again.
    if (Image* card = item->levelCard.Get()) card->color = kCardColours[index % std::size(kCardColours)];
    if (TextLabel* name = item->levelText.Get()) name->text = list.levelNames[index];
    // The lock is only ever switched on here, so the template must carry it hidden for unlocked
    // levels to look unlocked.
    if (!IsLevelUnlocked(item->sceneName) && item->LockedObj) item->LockedObj->SetActive(true);

    const std::string key = StarCountKey(item->sceneName);
    PreferencesStore& store = PreferencesOf(GetWorld());
    // An absent key differs from a stored 0: without a key the stars are hidden altogether, while
    // a 0 leaves the template's gray stars visible.
    if (!store.HasKey(key)) {
        HideStars(*item);
        return;
    }
    ShowStars(*item, store.GetInt(key, 0), goldStarSprite);
}

}  // namespace echo::game
