// The cursor's lock and visibility, and the backend that shows them.

#include "platform/input/cursor.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace echo {
namespace {

struct RecordingBackend final : CursorBackend {
    struct Seen {
        bool locked, visible;
        bool operator==(const Seen&) const = default;
    };
    void ApplyCursor(bool locked, bool visible) override { seen.push_back({locked, visible}); }
    std::vector<Seen> seen;
};

TEST(Cursor, BackendHearsEveryChange) {
    Cursor cursor;
    EXPECT_FALSE(cursor.Locked());
    EXPECT_TRUE(cursor.Visible());
    RecordingBackend backend;
    cursor.SetBackend(&backend);  // the current state at once
    cursor.Lock();
    cursor.Lock();  // no change, nothing sent
    cursor.Hide();
    cursor.Unlock();
    cursor.Show();
    using S = RecordingBackend::Seen;
    EXPECT_EQ(backend.seen,
              (std::vector<S>{{false, true}, {true, true}, {true, false}, {false, false}, {false, true}}));
    cursor.SetBackend(nullptr);
    cursor.Lock();
    EXPECT_EQ(backend.seen.size(), 5u);
    EXPECT_TRUE(cursor.Locked());
}

TEST(Cursor, EachWorldReadsItsInputSystemsCursor) {
    ManualClock clock{0.016};
    World world{&clock};
    InputSystem system;
    system.Attach(world);
    CursorOf(world).Lock();
    EXPECT_TRUE(system.GetCursor().Locked());

    World other{&clock};
    Cursor& spare = CursorOf(other);  // no input system: a spare that nothing shows
    EXPECT_NE(&spare, &system.GetCursor());
    EXPECT_EQ(&spare, &CursorOf(other));
}

}  // namespace
}  // namespace echo
