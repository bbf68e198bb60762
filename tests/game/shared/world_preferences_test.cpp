// A world's components reach the store bound to their world; unbound worlds, and a world whose
// binding ended, use the process-wide current store.

#include "game/shared/world_preferences.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {
namespace {

TEST(WorldPreferences, EachWorldReachesTheStoreBoundToIt) {
    PreferencesStore current, first, second;
    ScopedCurrentPreferences scoped(current);
    World a, b, unbound;
    {
        WorldPreferences bindA(a, first);
        WorldPreferences bindB(b, second);
        EXPECT_EQ(&PreferencesOf(a), &first);
        EXPECT_EQ(&PreferencesOf(b), &second);
        EXPECT_EQ(&PreferencesOf(unbound), &current);
        {
            WorldPreferences again(a, second);  // the latest binding wins while it lives
            EXPECT_EQ(&PreferencesOf(a), &second);
        }
        EXPECT_EQ(&PreferencesOf(a), &first);
    }
    EXPECT_EQ(&PreferencesOf(a), &current);
    EXPECT_EQ(&PreferencesOf(b), &current);
}

}  // namespace
}  // namespace echo::game
