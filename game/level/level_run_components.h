#pragma once
// Registration of the run controller, the finish, the layout, the HUD and their helpers.

namespace echo::game {

/// Registers PlayerGame, LevelSonu, GameManager, LevelSettings, PlayerManager, LoadGameScene,
/// GuiManager, PlayerAnim, DeathPanel and GenAvatar by name, and the "level list" asset loader
/// (files in the current resources folder) in the default asset resolver (idempotent).
void RegisterLevelRunComponents();

}  // namespace echo::game
