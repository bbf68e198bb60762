#pragma once
// The physics layers the game names. Scenes refer to layers by these names.

namespace echo::game {

/// Slot of "water" (surfaces the character swims in).
inline constexpr int kWaterLayer = 4;
/// Slot of "UI".
inline constexpr int kUiLayer = 5;
/// Slot of "zemin": lethal ground, whatever its tag.
inline constexpr int kZeminLayer = 8;
/// Slot of "Ghost": replayed runs, which collide with nothing but the level.
inline constexpr int kGhostLayer = 9;

/// Names the game's layers ("water", "UI", "zemin", "Ghost"); safe to call more than once.
void DefineGameLayers();

}  // namespace echo::game
