/*
 * Turns world values into integer thousandths for a ghost sample, so 1.5 is stored as 1500 and
 * samples compare exactly.
 */
#include "game/record/ghost_pos.h"

#include "game/record/extension_math.h"

namespace echo::game {

void GhostPos::SetData(float xValue, float yValue, float zValue, float ryValue, float rwValue) {
    x = ExtensionMath::ToIntPow3(xValue);
    y = ExtensionMath::ToIntPow3(yValue);
    z = ExtensionMath::ToIntPow3(zValue);
    ry = ExtensionMath::ToIntPow3(ryValue);
    rw = ExtensionMath::ToIntPow3(rwValue);
}

}  // namespace echo::game
