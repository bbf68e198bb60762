/*
 * Hands the menu's component classes to the component registry, one call per class, so that scene
 * files can refer to them by name. It keeps no state of its own.
 */
#include "game/menu/menu_components.h"

#include "game/menu/click_char_select.h"
#include "game/menu/delete_account.h"
#include "game/menu/flag_canvas.h"
#include "game/menu/game_mode_canvas.h"
#include "game/menu/join_canvas.h"
#include "game/menu/level_item.h"
#include "game/menu/load_debug_level.h"
#include "game/menu/map_canvas.h"
#include "game/menu/menu_camera.h"
#include "game/menu/menu_canvas.h"
#include "game/menu/scene_loader.h"
#include "game/menu/select_char_canvas.h"
#include "game/menu/settings_canvas.h"

namespace echo::game {

// A new menu component needs its header included above and a line here. Call this before loading a
// scene that names one of these components.
void RegisterMenuComponents() {
    RegisterComponent<MapCanvas>();
    RegisterComponent<LevelItem>();
    RegisterComponent<GameModeCanvas>();
    RegisterComponent<MenuCanvas>();
    RegisterComponent<MenuCamera>();
    RegisterComponent<SettingsCanvas>();
    RegisterComponent<FlagCanvas>();
    RegisterComponent<SelectCharCanvas>();
    RegisterComponent<ClickCharSelect>();
    RegisterComponent<JoinCanvas>();
    RegisterComponent<DeleteAccount>();
    RegisterComponent<SceneLoader>();
    RegisterComponent<LoadDebugLevel>();
}

}  // namespace echo::game
