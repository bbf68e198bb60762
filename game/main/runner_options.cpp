/*
 * Turns the arguments of the command line into a RunnerOptions and writes the --help text, both
 * from one table of rows. ParseRunnerArgs splits each argument into name and value, finds the row
 * with Find and lets the row's apply function check the value and store it. A refused value comes
 * back as a phrase, which the parser wraps into an Error. Rules between options wait for
 * CheckCombination after the last argument, so the order in which options are given does not
 * matter to them. OptionLines prints the same rows for RunnerUsage, so a new row reaches both the
 * parser and the help.
 */
#include "game/main/runner_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/base/char_conv.h"

namespace echo::game {

namespace {

// True only when the whole text is one number that fits: "", "12x", "+5" and an overflowing value
// all fail. A partial match such as "12x" has already written 12 to out, so callers read out only
// after true.
bool ParseInt(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Like ParseInt, the whole text must be used up. The isfinite test matters because a NaN would
// pass the callers' range checks: NaN <= 0 is false.
bool ParseDouble(std::string_view text, double& out) {
    auto [end, ec] = echo::FromChars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Sets an option from its value: what the value must be when it is not that, else nothing. A
// switch's value is empty.
using Apply = std::optional<std::string_view> (*)(RunnerOptions&, std::string_view value);

// One command-line option: the only place it is declared. The parser and --help read these rows.
struct RunnerOptionSpec {
    const char* name;   // "--frames"
    // Whether this is null decides if the parser takes a value at all; the text itself appears
    // only in --help.
    const char* value;  // "N", or nullptr for a switch
    const char* help;   // its lines in --help ("\n" starts another)
    Apply apply;
};

// What apply returns when it took the value. Its declared type also lets the lambdas without a
// written return type match Apply; those that also return a phrase must spell the type out, since
// the two returns would deduce differently.
constexpr std::optional<std::string_view> kOk = std::nullopt;

const std::vector<RunnerOptionSpec>& Specs() {
    using O = RunnerOptions;
    using V = std::string_view;
    // Built on the first call and never changed afterwards, so the pointers Find hands out stay
    // valid. The order of the rows is the order in --help.
    static const std::vector<RunnerOptionSpec> specs = {
        {"--headless", nullptr, "run without window or sound",
         [](O& o, V) {
             o.headless = true;
             return kOk;
         }},
        {"--race", nullptr, "race the chosen opponents (personal best, record, rival or pacer)",
         [](O& o, V) {
             o.race = true;
             return kOk;
         }},
        {"--scene", "NAME",
         "the scene to load: NAME.json in the scene folders (default PreInit,\nthe game's first screen)",
         [](O& o, V v) {
             o.scene = v;
             return kOk;
         }},
        {"--frames", "N", "run exactly N frames",
         [](O& o, V v) -> std::optional<V> {
             int64_t frames = 0;
             // The phrase completes a sentence in ParseRunnerArgs: --frames 0 gives: --frames
             // needs a whole number of at least 1, not "0".
             if (!ParseInt(v, frames) || frames < 1) return "a whole number of at least 1";
             o.frames = frames;
             return kOk;
         }},
        {"--seconds", "S",
         "run until S seconds of game time have passed\n(default: 10 s, or longer when the input script lasts longer)",
         [](O& o, V v) -> std::optional<V> {
             double seconds = 0;
             if (!ParseDouble(v, seconds) || seconds <= 0) return "a number of seconds above 0";
             o.seconds = seconds;
             return kOk;
         }},
        {"--frame-dt", "D", "seconds per frame, above 0 and at most 0.333 (default 0.016)",
         [](O& o, V v) -> std::optional<V> {
             double dt = 0;
             // The limit comes from kMaxFrameDt, but this phrase and the help text spell out 0.333
             // and have to change with it.
             if (!ParseDouble(v, dt) || dt <= 0 || dt > kMaxFrameDt) return "seconds above 0 and at most 0.333";
             o.frameDt = dt;
             // Keeps an explicit --frame-dt 0.016 apart from the same default; RunWeb chooses the
             // simulated clock by this flag.
             o.frameDtGiven = true;
             return kOk;
         }},
        {"--input", "FILE", "play a scripted input (see platform/input/SCRIPT_FORMAT.md)",
         [](O& o, V v) {
             o.inputFile = v;
             return kOk;
         }},
        {"--data-dir", "DIR",
         "persistent data folder: preferences, ghost records\n(default $XDG_DATA_HOME/echorun or "
         "~/.local/share/echorun)",
         [](O& o, V v) {
             o.dataDir = v;
             return kOk;
         }},
        {"--scene-dir", "DIR",
         "look for scene files in DIR first (repeatable); then in the\nresources' levels/ and scenes/ folders "
         "(templates/ beside them)",
         [](O& o, V v) {
             // Each use appends, so the folders keep the order given; for the other options that
             // take a value, the last use wins.
             o.sceneDirs.emplace_back(v);
             return kOk;
         }},
        {"--level-list", "FILE",
         "read the levels (map, next level) from FILE instead of the resources'\nlevel_list.json (the setting "
         "level_list_file does the same)",
         [](O& o, V v) {
             o.levelList = v;
             return kOk;
         }},
        {"--trace-player", "S", "log the player's position every S seconds of game time",
         [](O& o, V v) -> std::optional<V> {
             double period = 0;
             if (!ParseDouble(v, period) || period <= 0) return "seconds above 0";
             o.tracePlayer = period;
             return kOk;
         }},
        {"--camera-report", nullptr,
         "at the end print \"camera: player visible X% of frames, ahead visible\nY%\": frames of play whose camera "
         "sees the player's head, chest and\nfeet, and whose picture holds where the player is 0.8 s later",
         [](O& o, V) {
             o.cameraReport = true;
             return kOk;
         }},
        {"--screenshot", "FILE", "write the frame at --at seconds as a PNG file and end",
         [](O& o, V v) {
             o.screenshot = v;
             return kOk;
         }},
        {"--at", "SECONDS", "game time of the screenshot (0 or more)",
         [](O& o, V v) -> std::optional<V> {
             double at = 0;
             // Zero is a valid time, which is why at is an optional: CheckCombination asks whether
             // it was given, not whether it is above 0.
             if (!ParseDouble(v, at) || at < 0) return "seconds of game time, 0 or more";
             o.at = at;
             return kOk;
         }},
        {"--size", "WxH",
         "window, screenshot and HUD size in pixels (default 1280x720;\na script's touches land in that HUD, headless "
         "too)",
         [](O& o, V v) -> std::optional<V> {
             // Splits at the first x: "1280x720" gives "1280" and "720", while "10x20x30" leaves
             // "20x30", which ParseInt refuses. The npos test has to come first, because x + 1
             // would wrap to 0.
             const size_t x = v.find('x');
             int64_t w = 0, h = 0;
             if (x == V::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 1 || h < 1 ||
                 w > kMaxWindowSide || h > kMaxWindowSide)
                 return "WIDTHxHEIGHT in pixels (1 to 8192 each)";
             o.width = static_cast<int>(w);
             o.height = static_cast<int>(h);
             return kOk;
         }},
        {"--seed", "N",
         "the random draws of a --headless or --screenshot run (which ghosts\nrace and where they start, nicknames, "
         "flags); default 20240101",
         [](O& o, V v) -> std::optional<V> {
             int64_t seed = 0;
             // Parsed as a signed 64-bit number so that values outside 32 bits are seen and
             // refused; a bare cast would turn 4294967296 into 0.
             if (!ParseInt(v, seed) || seed < 0 || seed > 4294967295LL) return "a whole number from 0 to 4294967295";
             o.seed = static_cast<std::uint32_t>(seed);
             return kOk;
         }},
        {"--send-ghost", "LEVEL",
         "upload LEVEL's record file (ghost_records/LEVEL.json) to the ghost\nservice again, print the service's "
         "answer and end",
         [](O& o, V v) {
             o.sendGhost = v;
             return kOk;
         }},
        {"--help", nullptr, "show this text",
         [](O& o, V) {
             o.help = true;
             return kOk;
         }},
    };
    return specs;
}

// Matches the full name, with no abbreviations; nullptr when no row has it. The short form -h
// exists only here, not in the table.
const RunnerOptionSpec* Find(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const RunnerOptionSpec& option : Specs()) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// The options the parsed ones may not be combined with; an Error saying why.
Result<RunnerOptions> CheckCombination(RunnerOptions options, bool sceneGiven) {
    // Help wins over conflicts between options, though a malformed argument anywhere on the line
    // has already ended the parse with an error.
    if (options.help) return options;
    if (options.frames && options.seconds) return Error{"--frames and --seconds exclude each other"};
    if (!options.screenshot.empty() && !options.at) return Error{"--screenshot needs --at SECONDS"};
    if (options.at && options.screenshot.empty()) return Error{"--at goes with --screenshot FILE"};
    if (!options.screenshot.empty() && options.headless)
        return Error{"--screenshot draws through the real renderer; leave out --headless"};
    if (!options.screenshot.empty() && (options.frames || options.seconds))
        return Error{"--screenshot ends the run at --at; leave out --frames and --seconds"};
    // --send-ghost runs alone, so an explicit --scene beside it is refused.
    if (!options.sendGhost.empty() && (sceneGiven || !options.screenshot.empty() || !options.inputFile.empty()))
        return Error{"--send-ghost LEVEL runs alone (with --data-dir at most)"};
    return options;
}

}  // namespace

Result<RunnerOptions> ParseRunnerArgs(const std::vector<std::string_view>& args) {
    RunnerOptions options;
    // The scene option has a default name, so its text cannot tell whether --scene was given;
    // --send-ghost needs to know.
    bool sceneGiven = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (arg.substr(0, 2) != "--" && arg != "-h") return Error{"unexpected argument \"" + std::string(arg) + "\""};
        // "--name value" or "--name=value".
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only the first = separates, so "--scene=a=b" gives the value "a=b".
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const RunnerOptionSpec* option = Find(name);
        // A switch given a value is refused as unknown, even with nothing after the sign, as in
        // "--race=".
        if (!option || (!option->value && inlineValue)) return Error{"unknown option " + std::string(name)};
        std::string_view value;
        if (option->value) {
            if (inlineValue) {
                value = *inlineValue;
            } else {
                if (k + 1 >= args.size()) return Error{"option " + std::string(name) + " needs a value"};
                // Consumes the next argument as it stands, even one starting with a dash, so "--at
                // -1" reaches the range check of --at.
                value = args[++k];
            }
            // Catches "--scene=" as well as an empty argument. Empty strings in RunnerOptions mean
            // "not given" for options such as --screenshot and --send-ghost, so an empty value
            // must not get through.
            if (value.empty()) return Error{"option " + std::string(name) + " needs a value"};
        }
        // A filled result is the refusal; an empty one means the value was stored.
        if (std::optional<std::string_view> needs = option->apply(options, value)) {
            return Error{std::string(name) + " needs " + std::string(*needs) + ", not \"" + std::string(value) + "\""};
        }
        sceneGiven = sceneGiven || name == "--scene";
    }
    return CheckCombination(std::move(options), sceneGiven);
}

// The option lines of --help, from the table.
static std::string OptionLines() {
    std::string text;
    for (const RunnerOptionSpec& option : Specs()) {
        std::string left = std::string("  ") + option.name + (option.value ? std::string(" ") + option.value : "");
        if (std::string_view(option.name) == "--help") left += ", -h";
        // Help starts at column 22: "  --headless" has 12 characters and gets 10 spaces. A left
        // part of 22 or more would still get one space, shifting only its first help line.
        left.resize(std::max<size_t>(left.size() + 1, 22), ' ');
        std::string_view help = option.help;
        // One output line per piece of help between line breaks, the later ones indented by 22 to
        // stay in the column. A row with empty help would print nothing, not even its name.
        for (size_t line = 0; !help.empty(); ++line) {
            const size_t end = help.find('\n');
            text += (line == 0 ? left : std::string(22, ' ')) + std::string(help.substr(0, end)) + "\n";
            // After the last piece end is npos, and emptying help is what ends the loop.
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    return text;
}

// The raw strings print exactly as laid out here, line breaks included. The exit codes are written
// out by hand and must follow RunnerExit and kExitSendFailed.
std::string RunnerUsage() {
    return R"(Usage: echorun [options]                      (the game from its first screen)
  or:  echorun --headless --scene NAME [options]
  or:  echorun --scene NAME --screenshot FILE.png --at SECONDS [--input FILE] [--size WxH]
  or:  echorun --send-ghost LEVEL [--data-dir DIR]

Without --headless the game opens a window (F11: fullscreen) and plays in real time with
sound, until the window is closed (or --frames / --seconds have passed).

--headless runs the game's frame loop with no window and no sound card: a simulated clock
steps fixed frames, the wall clock starts at 2024-01-01 00:00 local time and moves by the
frame time at each frame, so every run with the same options and input is the same.

--screenshot runs the same fixed frames as --headless, silently, but draws through the real
renderer (in a window; with SDL_VIDEODRIVER=offscreen no display is needed) and writes
the frame at game time --at as a PNG, then ends.

)" + OptionLines() +
           R"(
Logs go to stderr. Preferences are saved at the end of the run. The last lines name the
active scene and every loaded one ("echorun: active scene Menu; loaded Menu") and give the
player's final world position, exactly (hexadecimal floats), so two runs compare to the bit.
Exit codes: 0 normal end, 1 the preferences could not be saved,
            2 bad option, bad scene or bad input file (one line on stderr says why),
            3 no window or OpenGL 3.3, or the screenshot could not be written,
            4 --send-ghost: no record file, or the upload failed.
)";
}

}  // namespace echo::game
