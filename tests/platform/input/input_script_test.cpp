/*
 * Feeds short script texts to ParseInputScript and checks either the events or the exact error
 * that comes back. A good text gives its events in file order, each with a kind, a time, a line
 * number counted from 1 and the fields its kind uses. One bad line fails the whole text, and the
 * error starts with the name passed in and the line at fault. The last test takes the same road
 * through LoadInputScript and a real file, so that path and line show up in errors alike.
 */
#include "platform/input/input_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace echo {
namespace {

// Each case is a whole script of one line, so a failure points at one spelling. Rules between
// lines, such as time order and touch state, need longer texts and are tested further down.
TEST(InputScriptParse, GoodLines) {
    struct Case {
        const char* line;
        ScriptEventKind kind;
        double time;
    };
    // Besides the kinds, the rows pin down how lenient the reader is: tabs and runs of spaces
    // separate words, a trailing carriage return is dropped, 1e1 reads as 10 seconds, and a mouse
    // button may be given as a number instead of a name.
    const Case cases[] = {
        {"0.50 key down W", ScriptEventKind::KeyDown, 0.5},
        {"1.20 key up W", ScriptEventKind::KeyUp, 1.2},
        {"0 key down LeftShift", ScriptEventKind::KeyDown, 0.0},
        {"  2\tkey\tdown   F11   # tabs and spaces\r", ScriptEventKind::KeyDown, 2.0},
        {"3.00 press Canvas/DeathPanel/RetryButton   # a UI button", ScriptEventKind::Press, 3.0},
        {"3.50 pointer down Canvas/Controls/Jump", ScriptEventKind::PointerDown, 3.5},
        {"3.80 pointer up Canvas/Controls/Jump", ScriptEventKind::PointerUp, 3.8},
        {"1e1 mouse move 10.5 -3", ScriptEventKind::MouseMove, 10.0},
        {"4 mouse down Left", ScriptEventKind::MouseDown, 4.0},
        {"4 mouse up 2", ScriptEventKind::MouseUp, 4.0},
        {"4 mouse motion -12.5 3", ScriptEventKind::MouseMotion, 4.0},
        {"5 pad connect", ScriptEventKind::PadConnect, 5.0},
        {"5 pad disconnect", ScriptEventKind::PadDisconnect, 5.0},
        {"5 pad down DpadLeft", ScriptEventKind::PadDown, 5.0},
        {"5 pad up RightShoulder", ScriptEventKind::PadUp, 5.0},
        {"5 pad stick Left 0 -1", ScriptEventKind::PadStickMove, 5.0},
    };
    for (const Case& c : cases) {
        // The name is not opened as a file here; it only labels errors.
        auto script = ParseInputScript(c.line, "t.txt");
        // The check must stop the test, because the lines below reach into the parsed value, which
        // a failed result does not have.
        ASSERT_TRUE(script.ok()) << c.line << ": " << script.error().message;
        ASSERT_EQ(script->events.size(), 1u) << c.line;
        EXPECT_EQ(script->events[0].kind, c.kind) << c.line;
        EXPECT_DOUBLE_EQ(script->events[0].time, c.time) << c.line;
        EXPECT_EQ(script->events[0].line, 1) << c.line;
    }
}

TEST(InputScriptParse, FieldsOfAFullScript) {
    const char* text =
        "# time in seconds of game time, then the event\n"
        "\n"
        "0.50 key down W\n"
        "2.00 touch begin 1 640 360      # touch id, x, y in pixels\n"
        "2.10 touch move 1 700 360\n"
        "2.20 touch end 1 700.5 360\n"
        "2.20 touch begin 1 10 20\n"
        "3.00 press Canvas/Death Panel/Retry   \n"
        "3.50 mouse down Right\n";
    auto script = ParseInputScript(text, "run.txt");
    ASSERT_TRUE(script.ok()) << script.error().message;
    const auto& e = script->events;
    // Nine lines less the comment and the blank one leave seven events. Stopping here on a
    // mismatch keeps the indexing below in range.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].key, Key::W);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_EQ(e[1].touchId, 1);
    EXPECT_EQ(e[1].position, glm::vec2(640, 360));
    // 700.5 has an exact float value, so comparing with plain equality is sound.
    EXPECT_EQ(e[3].position, glm::vec2(700.5f, 360));
    EXPECT_EQ(e[4].kind, ScriptEventKind::TouchBegin);  // an id can be used again after it ended
    EXPECT_EQ(e[5].path, "Canvas/Death Panel/Retry");   // the rest of the line, trimmed
    EXPECT_EQ(e[6].button, MouseButton::Right);
    EXPECT_EQ(e[6].line, 9);
}

// Stick and mouse motion events both carry their pair of numbers in position, the field that
// touches use for pixels. What the pair means therefore depends on the event's kind.
TEST(InputScriptParse, GamepadAndMouseMotionFields) {
    auto script = ParseInputScript("1 pad down A\n2 pad stick Right -0.5 1\n3 mouse motion 7 -2\n", "p.txt");
    ASSERT_TRUE(script.ok()) << script.error().message;
    const auto& e = script->events;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].padButton, PadButton::A);
    EXPECT_EQ(e[1].stick, PadStick::Right);
    EXPECT_EQ(e[1].position, glm::vec2(-0.5f, 1.0f));
    EXPECT_EQ(e[2].position, glm::vec2(7.0f, -2.0f));
}

// The whole message is compared, so a change of wording in the parser has to be made here too.
// Some rows need two or three lines, because the parser remembers the previous event's time and
// which touches are down.
TEST(InputScriptParse, BadLinesFailWholeFileWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"abc key down W", "s.txt:1: bad time 'abc' (expected seconds, e.g. 1.25)"},
        {"1.0x key down W", "s.txt:1: bad time '1.0x' (expected seconds, e.g. 1.25)"},
        {"nan key down W", "s.txt:1: bad time 'nan' (expected seconds, e.g. 1.25)"},
        {"-1 key down W", "s.txt:1: time -1 is negative"},
        {"1 key down W\n0.5 key up W", "s.txt:2: time 0.5 is earlier than the previous event's 1"},
        {"1.5", "s.txt:1: missing event after the time"},
        {"# c\n1 jump", "s.txt:2: unknown event 'jump' (expected key, touch, mouse, pad, press or pointer)"},
        {"1 key press W", "s.txt:1: key needs 'down' or 'up' and a key name"},
        {"1 key down", "s.txt:1: key needs 'down' or 'up' and a key name"},
        {"1 key down w", "s.txt:1: unknown key 'w'"},
        {"1 key down W W", "s.txt:1: unexpected 'W' after the event"},
        {"1 touch begin 1 640", "s.txt:1: touch begin needs a touch id, x and y"},
        {"1 touch tap 1 2 3", "s.txt:1: touch needs 'begin', 'move' or 'end', a touch id, x and y"},
        {"1 touch begin -1 2 3", "s.txt:1: bad touch id '-1' (expected a whole number >= 0)"},
        {"1 touch begin 1.5 2 3", "s.txt:1: bad touch id '1.5' (expected a whole number >= 0)"},
        {"1 touch begin 1 x 3", "s.txt:1: bad x coordinate 'x'"},
        {"1 touch begin 1 2 inf", "s.txt:1: bad y coordinate 'inf'"},
        {"1 touch begin 1 2 3 4", "s.txt:1: unexpected '4' after the event"},
        {"1 touch move 1 2 3", "s.txt:1: touch 1 moves before it began"},
        {"1 touch begin 1 2 3\n2 touch begin 1 2 3", "s.txt:2: touch 1 begins while it is already down"},
        {"1 touch begin 1 2 3\n2 touch end 1 2 3\n3 touch end 1 2 3", "s.txt:3: touch 1 ends before it began"},
        {"1 press", "s.txt:1: press needs a UI object path"},
        {"1 press   # only a comment", "s.txt:1: press needs a UI object path"},
        {"1 pointer Canvas/A", "s.txt:1: pointer needs 'down' or 'up' and a UI object path"},
        {"1 pointer down", "s.txt:1: pointer down needs a UI object path"},
        {"1 mouse move 1", "s.txt:1: mouse move needs x and y"},
        {"1 mouse down Back", "s.txt:1: unknown mouse button 'Back' (expected Left, Right or Middle)"},
        {"1 mouse click", "s.txt:1: mouse needs 'move', 'motion', 'down' or 'up'"},
        {"1 mouse motion 5", "s.txt:1: mouse motion needs dx and dy"},
        {"1 pad", "s.txt:1: pad needs 'connect', 'disconnect', 'down', 'up' or 'stick'"},
        {"1 pad connect now", "s.txt:1: unexpected 'now' after the event"},
        {"1 pad down", "s.txt:1: pad down needs a button (A, B, X, Y, DpadUp, ...)"},
        {"1 pad down a", "s.txt:1: unknown pad button 'a'"},
        {"1 pad stick Left 0", "s.txt:1: pad stick needs a stick (Left or Right), x and y"},
        {"1 pad stick Middle 0 1", "s.txt:1: unknown pad stick 'Middle' (expected Left or Right)"},
        {"1 pad stick Right 0 1.5", "s.txt:1: pad stick position must lie within -1..1"},
        {"1 pad stick Right x 1", "s.txt:1: bad x coordinate 'x'"},
    };
    for (const Case& c : cases) {
        auto script = ParseInputScript(c.text, "s.txt");
        // A result that parsed has no error to read, so the test stops before the message is
        // compared.
        ASSERT_FALSE(script.ok()) << c.text;
        EXPECT_EQ(script.error().message, c.message) << c.text;
    }
}

// A script with nothing to do is valid: the result is ok and its list is empty, so callers need no
// special case for it.
TEST(InputScriptParse, EmptyAndCommentOnlyTextGivesNoEvents) {
    // The third text mixes an indented comment, a CRLF ending and a line holding only a tab.
    for (const char* text : {"", "\n\n", "# only\n   # comments\r\n\t\n"}) {
        auto script = ParseInputScript(text, "e.txt");
        ASSERT_TRUE(script.ok()) << script.error().message;
        EXPECT_TRUE(script->events.empty());
    }
}

// Writes the same path twice, first with a bad third line and then without it, and finally loads
// it once it is gone.
TEST(InputScriptLoad, ReadsFileAndNamesItInErrors) {
    const std::string path = std::string(ECHO_BINARY_DIR) + "/input_script_load_test.txt";
    {
        // The inner block closes the stream, which flushes it before the load below. Binary mode
        // keeps the CRLF endings exactly as written on every platform.
        std::ofstream out(path, std::ios::binary);
        out << "0.5 key down W\r\n0.7 key up W\r\n1 key down Q1\r\n";
    }
    auto bad = LoadInputScript(path);
    ASSERT_FALSE(bad.ok());
    // Two good CRLF lines come before the bad one, so the 3 also shows that a CRLF pair counts as
    // one line end.
    EXPECT_EQ(bad.error().message, path + ":3: unknown key 'Q1'");
    {
        // Opening for output truncates the file, so the bad line from the first round is gone.
        std::ofstream out(path, std::ios::binary);
        out << "0.5 key down W\r\n0.7 key up W\r\n";
    }
    auto good = LoadInputScript(path);
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_EQ(good->events.size(), 2u);
    // This is clean-up and also the setup for the missing-file check that follows.
    std::remove(path.c_str());

    auto missing = LoadInputScript(path);
    ASSERT_FALSE(missing.ok());
    // No line number appears here, since the failure comes before any line is read.
    EXPECT_EQ(missing.error().message, path + ": cannot open input script");
}

}  // namespace
}  // namespace echo
