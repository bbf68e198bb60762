#pragma once
// The menu folder's components, registered by name for the scene files.

namespace echo::game {

/// Registers the level map, the menu's screens, account deletion and the scene loaders.
void RegisterMenuComponents();

}  // namespace echo::game
