/*
 * Parses text scripts of timed input events, one event per line, into an InputScript.
 * LoadInputScript reads the file and hands its text to ParseInputScript, which cuts it into lines,
 * drops comments, splits the rest into tokens and checks the time. A LineParser then fills in one
 * ScriptEvent from the remaining tokens. The set of touches now down and the previous time carry
 * over from line to line, so lines must be handled in file order. The first bad line ends parsing
 * with an error naming file and line, and no partial script is returned.
 */
#include "platform/input/input_script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "platform/base/char_conv.h"

namespace echo {
namespace {

// The text is a view into the line, so a token is usable only while the script text lives. The
// offset lets PathFrom go back to the line and take everything from that token on.
struct Token {
    std::string_view text;
    std::size_t offset;  // in the (comment-free) line
};

// Carriage return counts as a blank, so lines ending in CR LF parse like those ending in LF alone.
// The newline is absent because lines are already cut at it.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<Token> Split(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        // Blanks at the end of a line leave start at the line's end with nothing after it; this
        // test keeps an empty token from being added.
        if (i > start) tokens.push_back(Token{line.substr(start, i - start), start});
    }
    return tokens;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The whole token must be a number, so 1.5s is refused instead of being read as 1.5. Infinity and
// NaN are refused too; a NaN time would otherwise pass both the negative and the ordering test,
// since comparisons with NaN are false.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    auto [end, ec] = echo::FromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Accepts whole decimal numbers from 0 up to the largest int. For 3.5 the conversion stops at the
// point, before the token's end, and a number too large sets ec; both give nothing.
std::optional<int> ParseTouchId(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::optional<MouseButton> ParseButton(std::string_view text) {
    if (text == "Left" || text == "0") return MouseButton::Left;
    if (text == "Right" || text == "1") return MouseButton::Right;
    if (text == "Middle" || text == "2") return MouseButton::Middle;
    return std::nullopt;
}

std::string Quote(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Parses one line's event (time already read); returns an error reason or nothing on success.
class LineParser {
public:
    LineParser(std::string_view line, const std::vector<Token>& tokens, std::set<int>& downTouches)
        : line_(line), tokens_(tokens), downTouches_(downTouches) {}

    // Needs at least two tokens, the time and the verb, which ParseInputScript checks beforehand.
    // On an error the event may be partly filled in, and the caller drops it.
    std::optional<std::string> Parse(ScriptEvent& event) {
        const std::string_view verb = tokens_[1].text;
        if (verb == "key") return KeyEvent(event);
        if (verb == "touch") return TouchEvent(event);
        if (verb == "mouse") return Mouse(event);
        if (verb == "pad") return Pad(event);
        if (verb == "press") {
            event.kind = ScriptEventKind::Press;
            return PathFrom(2, event, "press needs a UI object path");
        }
        if (verb == "pointer") {
            if (tokens_.size() < 3 || (tokens_[2].text != "down" && tokens_[2].text != "up")) {
                return "pointer needs 'down' or 'up' and a UI object path";
            }
            event.kind = tokens_[2].text == "down" ? ScriptEventKind::PointerDown : ScriptEventKind::PointerUp;
            return PathFrom(3, event, "pointer " + std::string(tokens_[2].text) + " needs a UI object path");
        }
        return "unknown event " + Quote(verb) + " (expected key, touch, mouse, pad, press or pointer)";
    }

private:
    // The count includes the time and the verb. For "1.0 key down A B" KeyEvent passes 4, so the
    // fifth token, B, is reported.
    std::optional<std::string> Extra(std::size_t count) const {
        if (tokens_.size() > count) return "unexpected " + Quote(tokens_[count].text) + " after the event";
        return std::nullopt;
    }

    // Takes the rest of the line rather than one token, so object names may contain spaces: in
    // "2.0 press Menu/Play Button" the token at index 2 starts at offset 10 and the path is
    // "Menu/Play Button". For the same reason no Extra check follows a path.
    std::optional<std::string> PathFrom(std::size_t index, ScriptEvent& event, const std::string& missing) const {
        if (tokens_.size() <= index) return missing;
        event.path = std::string(Trim(line_.substr(tokens_[index].offset)));
        return std::nullopt;
    }

    std::optional<std::string> KeyEvent(ScriptEvent& event) const {
        if (tokens_.size() < 4 || (tokens_[2].text != "down" && tokens_[2].text != "up")) {
            return "key needs 'down' or 'up' and a key name";
        }
        auto key = KeyFromName(tokens_[3].text);
        if (!key) return "unknown key " + Quote(tokens_[3].text);
        event.kind = tokens_[2].text == "down" ? ScriptEventKind::KeyDown : ScriptEventKind::KeyUp;
        event.key = *key;
        return Extra(4);
    }

    // Reads the tokens at index and index + 1 without a bounds check, so callers test the token
    // count first. Mouse motion and pad sticks use it as well, which puts their deltas and stick
    // values into event.position.
    std::optional<std::string> Position(std::size_t index, ScriptEvent& event) const {
        auto x = ParseNumber(tokens_[index].text);
        if (!x) return "bad x coordinate " + Quote(tokens_[index].text);
        auto y = ParseNumber(tokens_[index + 1].text);
        if (!y) return "bad y coordinate " + Quote(tokens_[index + 1].text);
        event.position = glm::vec2(static_cast<float>(*x), static_cast<float>(*y));
        return std::nullopt;
    }

    std::optional<std::string> TouchEvent(ScriptEvent& event) const {
        // With no third token the phase is empty, matches none of the names and ends in the
        // general touch message.
        const std::string_view phase = tokens_.size() > 2 ? tokens_[2].text : std::string_view();
        if (phase == "begin") {
            event.kind = ScriptEventKind::TouchBegin;
        } else if (phase == "move") {
            event.kind = ScriptEventKind::TouchMove;
        } else if (phase == "end") {
            event.kind = ScriptEventKind::TouchEnd;
        } else {
            return "touch needs 'begin', 'move' or 'end', a touch id, x and y";
        }
        if (tokens_.size() < 6) return "touch " + std::string(phase) + " needs a touch id, x and y";
        auto id = ParseTouchId(tokens_[3].text);
        if (!id) return "bad touch id " + Quote(tokens_[3].text) + " (expected a whole number >= 0)";
        event.touchId = *id;
        if (auto error = Position(4, event)) return error;
        if (auto error = Extra(6)) return error;
        // The set of down touches is looked at and changed only after the whole line has proved
        // well formed. An id can begin again once it has ended, but not while it is down, and move
        // or end needs an earlier begin.
        const bool down = downTouches_.count(*id) > 0;
        if (event.kind == ScriptEventKind::TouchBegin) {
            if (down) return "touch " + std::to_string(*id) + " begins while it is already down";
            downTouches_.insert(*id);
        } else {
            // The s completes the verb, as in "touch 3 moves before it began".
            if (!down) return "touch " + std::to_string(*id) + " " + std::string(phase) + "s before it began";
            if (event.kind == ScriptEventKind::TouchEnd) downTouches_.erase(*id);
        }
        return std::nullopt;
    }

    std::optional<std::string> Mouse(ScriptEvent& event) const {
        const std::string_view what = tokens_.size() > 2 ? tokens_[2].text : std::string_view();
        if (what == "move") {
            if (tokens_.size() < 5) return "mouse move needs x and y";
            event.kind = ScriptEventKind::MouseMove;
            if (auto error = Position(3, event)) return error;
            return Extra(5);
        }
        // Takes the same two numbers as move but gets its own kind, because they are a relative dx
        // and dy and not a place.
        if (what == "motion") {
            if (tokens_.size() < 5) return "mouse motion needs dx and dy";
            event.kind = ScriptEventKind::MouseMotion;
            if (auto error = Position(3, event)) return error;
            return Extra(5);
        }
        if (what == "down" || what == "up") {
            if (tokens_.size() < 4) return "mouse " + std::string(what) + " needs a button (Left, Right or Middle)";
            auto button = ParseButton(tokens_[3].text);
            if (!button) return "unknown mouse button " + Quote(tokens_[3].text) + " (expected Left, Right or Middle)";
            event.kind = what == "down" ? ScriptEventKind::MouseDown : ScriptEventKind::MouseUp;
            event.button = *button;
            return Extra(4);
        }
        return "mouse needs 'move', 'motion', 'down' or 'up'";
    }

    std::optional<std::string> Pad(ScriptEvent& event) const {
        const std::string_view what = tokens_.size() > 2 ? tokens_[2].text : std::string_view();
        if (what == "connect" || what == "disconnect") {
            event.kind = what == "connect" ? ScriptEventKind::PadConnect : ScriptEventKind::PadDisconnect;
            return Extra(3);
        }
        if (what == "down" || what == "up") {
            if (tokens_.size() < 4) return "pad " + std::string(what) + " needs a button (A, B, X, Y, DpadUp, ...)";
            auto button = PadButtonFromName(tokens_[3].text);
            if (!button) return "unknown pad button " + Quote(tokens_[3].text);
            event.kind = what == "down" ? ScriptEventKind::PadDown : ScriptEventKind::PadUp;
            event.padButton = *button;
            return Extra(4);
        }
        if (what == "stick") {
            if (tokens_.size() < 6) return "pad stick needs a stick (Left or Right), x and y";
            if (tokens_[3].text != "Left" && tokens_[3].text != "Right")
                return "unknown pad stick " + Quote(tokens_[3].text) + " (expected Left or Right)";
            event.kind = ScriptEventKind::PadStickMove;
            event.stick = tokens_[3].text == "Left" ? PadStick::Left : PadStick::Right;
            if (auto error = Position(4, event)) return error;
            // Each axis is tested by itself, so a corner such as 1 1 is accepted although its
            // length is above 1.
            if (std::fabs(event.position.x) > 1.0f || std::fabs(event.position.y) > 1.0f)
                return "pad stick position must lie within -1..1";
            return Extra(6);
        }
        return "pad needs 'connect', 'disconnect', 'down', 'up' or 'stick'";
    }

    std::string_view line_;
    const std::vector<Token>& tokens_;
    // Belongs to ParseInputScript and outlives this parser, which is made anew for each line; that
    // is how a touch begun on one line is known on later ones.
    std::set<int>& downTouches_;
};

}  // namespace

Result<InputScript> ParseInputScript(std::string_view text, std::string_view fileName) {
    InputScript script;
    script.fileName = std::string(fileName);
    std::set<int> downTouches;
    // Starting at 0 lets the first event have any time from 0 on.
    double previousTime = 0.0;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line being parsed when it is
    // called, as in "walk.txt:7: missing event after the time".
    auto fail = [&](const std::string& reason) {
        return Error{script.fileName + ":" + std::to_string(lineNumber) + ": " + reason};
    };
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // Without a newline the rest becomes empty and the loop ends after this line. A newline at
        // the very end of the text adds no further line.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Cut before splitting, so a # ends the line wherever it stands, even inside an object
        // path.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<Token> tokens = Split(line);
        if (tokens.empty()) continue;

        ScriptEvent event;
        event.line = lineNumber;
        auto time = ParseNumber(tokens[0].text);
        if (!time) return fail("bad time " + Quote(tokens[0].text) + " (expected seconds, e.g. 1.25)");
        if (*time < 0.0) return fail("time " + std::string(tokens[0].text) + " is negative");
        // Equal times are allowed, and such events keep their order in the file.
        if (*time < previousTime) {
            std::ostringstream out;
            out << "time " << tokens[0].text << " is earlier than the previous event's " << previousTime;
            return fail(out.str());
        }
        if (tokens.size() < 2) return fail("missing event after the time");
        event.time = *time;
        previousTime = *time;
        if (auto error = LineParser(line, tokens, downTouches).Parse(event)) return fail(*error);
        script.events.push_back(std::move(event));
    }
    return script;
}

Result<InputScript> LoadInputScript(const std::string& path) {
    // Binary mode leaves line endings as they are in the file; IsSpace deals with the carriage
    // returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path + ": cannot open input script"};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return Error{path + ": cannot read input script"};
    // The path doubles as the file name in parse errors. The script keeps its own strings for the
    // name and the object paths, so it does not depend on this temporary text.
    return ParseInputScript(content.str(), path);
}

}  // namespace echo
