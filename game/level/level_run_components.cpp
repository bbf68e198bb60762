/*
 * Makes the components of a level run known by name and gives the default resolver a way to load
 * level lists, so it belongs before the first scene that uses them.
 */
#include "game/level/level_run_components.h"

#include "game/ghost/death_control_panel_item.h"
#include "game/ghost/death_panel.h"
#include "game/ghost/gen_avatar.h"
#include "game/level/game_manager.h"
#include "game/level/gui_manager.h"
#include "game/level/level_list.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/load_game_scene.h"
#include "game/level/player_anim.h"
#include "game/level/player_game.h"
#include "game/level/player_manager.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/reflect.h"

namespace echo::game {

// The loader is added only when the resolver has none for LevelList, so a repeated call keeps the
// one already there, even if it was registered earlier for another folder.
void RegisterLevelRunComponents() {
    RegisterComponent<PlayerGame>();
    RegisterComponent<LevelSonu>();
    RegisterComponent<GameManager>();
    RegisterComponent<LevelSettings>();
    RegisterComponent<PlayerManager>();
    RegisterComponent<LoadGameScene>();
    RegisterComponent<GuiManager>();
    RegisterComponent<PlayerAnim>();
    RegisterComponent<DeathPanel>();
    RegisterComponent<DeathControlPanelItem>();
    RegisterComponent<GenAvatar>();
    // Scenes name the level list by file ("level_list.json"); it is read from the resources folder.
    if (!AssetResolver::Default().HasLoader<LevelList>()) RegisterLevelListLoader(AssetResolver::Default());
}

}  // namespace echo::game
