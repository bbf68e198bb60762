#pragma once
// A request from a level to the menu it loads: open the level map at once (the course-complete
// panel's way back to the map). The level sets it just before loading "Menu"; the menu takes it
// when it starts.

namespace echo::game {

/// Asks the next menu start to open the level map.
void RequestMapOnMenuStart();
/// True once after RequestMapOnMenuStart (the request is then spent).
bool TakeMapRequest();

}  // namespace echo::game
