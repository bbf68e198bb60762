#include "game/main/runner_options.h"

#include <charconv>
#include <cmath>

namespace echo::game {

namespace {

bool ParseInt(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

Result<RunnerOptions> ParseRunnerArgs(const std::vector<std::string_view>& args) {
    RunnerOptions options;
    bool sceneGiven = false;  // --send-ghost runs alone, so an explicit --scene beside it is refused
    for (size_t k = 0; k < args.size(); ++k) {
        std::string_view arg = args[k];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--headless") {
            options.headless = true;
            continue;
        }
        if (arg == "--race") {
            options.race = true;
            continue;
        }
        if (arg.substr(0, 2) != "--") return Error{"unexpected argument \"" + std::string(arg) + "\""};

        // "--name value" or "--name=value".
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (size_t eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        static const std::string_view kValued[] = {
            "--scene",        "--frames",     "--seconds", "--frame-dt", "--input",      "--data-dir", "--scene-dir",
            "--trace-player", "--screenshot", "--at",      "--size",     "--send-ghost", "--seed",     "--level-list"};
        bool known = false;
        for (std::string_view valued : kValued) known = known || name == valued;
        if (!known) return Error{"unknown option " + std::string(name)};
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (k + 1 >= args.size()) return Error{"option " + std::string(name) + " needs a value"};
            value = args[++k];
        }
        if (value.empty()) return Error{"option " + std::string(name) + " needs a value"};

        const std::string quoted = "\"" + std::string(value) + "\"";
        if (name == "--scene") {
            options.scene = value;
            sceneGiven = true;
        } else if (name == "--frames") {
            int64_t frames = 0;
            if (!ParseInt(value, frames) || frames < 1)
                return Error{"--frames needs a whole number of at least 1, not " + quoted};
            options.frames = frames;
        } else if (name == "--seconds") {
            double seconds = 0;
            if (!ParseDouble(value, seconds) || seconds <= 0)
                return Error{"--seconds needs a number of seconds above 0, not " + quoted};
            options.seconds = seconds;
        } else if (name == "--frame-dt") {
            double dt = 0;
            if (!ParseDouble(value, dt) || dt <= 0 || dt > kMaxFrameDt)
                return Error{"--frame-dt needs seconds above 0 and at most 0.333, not " + quoted};
            options.frameDt = dt;
        } else if (name == "--input") {
            options.inputFile = value;
        } else if (name == "--data-dir") {
            options.dataDir = value;
        } else if (name == "--scene-dir") {
            options.sceneDirs.emplace_back(value);
        } else if (name == "--level-list") {
            options.levelList = value;
        } else if (name == "--trace-player") {
            double period = 0;
            if (!ParseDouble(value, period) || period <= 0)
                return Error{"--trace-player needs seconds above 0, not " + quoted};
            options.tracePlayer = period;
        } else if (name == "--screenshot") {
            options.screenshot = value;
        } else if (name == "--at") {
            double at = 0;
            if (!ParseDouble(value, at) || at < 0)
                return Error{"--at needs seconds of game time, 0 or more, not " + quoted};
            options.at = at;
        } else if (name == "--seed") {
            int64_t seed = 0;
            if (!ParseInt(value, seed) || seed < 0 || seed > 4294967295LL)
                return Error{"--seed needs a whole number from 0 to 4294967295, not " + quoted};
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (name == "--send-ghost") {
            options.sendGhost = value;
        } else if (name == "--size") {
            const size_t x = value.find('x');
            int64_t w = 0, h = 0;
            if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) || !ParseInt(value.substr(x + 1), h) ||
                w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide)
                return Error{"--size needs WIDTHxHEIGHT in pixels (1 to 8192 each), not " + quoted};
            options.width = static_cast<int>(w);
            options.height = static_cast<int>(h);
        }
    }
    if (options.help) return options;
    if (options.frames && options.seconds) return Error{"--frames and --seconds exclude each other"};
    if (!options.screenshot.empty() && !options.at) return Error{"--screenshot needs --at SECONDS"};
    if (options.at && options.screenshot.empty()) return Error{"--at goes with --screenshot FILE"};
    if (!options.screenshot.empty() && options.headless)
        return Error{"--screenshot draws through the real renderer; leave out --headless"};
    if (!options.screenshot.empty() && (options.frames || options.seconds))
        return Error{"--screenshot ends the run at --at; leave out --frames and --seconds"};
    if (!options.sendGhost.empty()) {
        if (sceneGiven || !options.screenshot.empty() || !options.inputFile.empty())
            return Error{"--send-ghost LEVEL runs alone (with --data-dir at most)"};
        return options;
    }
    return options;
}

std::string RunnerUsage() {
    return R"(usage: echorun [options]                      (the game from its first screen)
       echorun --headless --scene NAME [options]
       echorun --scene NAME --screenshot FILE.png --at SECONDS [--input FILE] [--size WxH]
       echorun --send-ghost LEVEL [--data-dir DIR]

Without --headless the game opens a window (F11: fullscreen) and plays in real time with
sound, until the window is closed (or --frames / --seconds have passed).

--headless runs the game's frame loop with no window and no sound card: a simulated clock
steps fixed frames, the wall clock starts at 2024-01-01 00:00 local time and moves by the
frame time at each frame, so every run with the same options and input is the same.

--screenshot runs the same fixed frames as --headless, silently, but draws through the real
renderer (in a window; with SDL_VIDEODRIVER=offscreen no display is needed) and writes
the frame at game time --at as a PNG, then ends.

  --headless          run without window or sound
  --race              race the chosen opponents (personal best, record, rival or pacer)
  --scene NAME        the scene to load: NAME.json in the scene folders (default PreInit,
                      the game's first screen)
  --frames N          run exactly N frames
  --seconds S         run until S seconds of game time have passed
                      (default: 10 s, or longer when the input script lasts longer)
  --frame-dt D        seconds per frame, above 0 and at most 0.333 (default 0.016)
  --input FILE        play a scripted input (see platform/input/SCRIPT_FORMAT.md)
  --data-dir DIR      persistent data folder: preferences, ghost records
                      (default $XDG_DATA_HOME/echorun or ~/.local/share/echorun)
  --scene-dir DIR     look for scene files in DIR first (repeatable); then in the
                      resources' levels/ and scenes/ folders (templates/ beside them)
  --level-list FILE   read the levels (map, next level) from FILE instead of the resources'
                      level_list.json (the setting level_list_file does the same)
  --trace-player S    log the player's position every S seconds of game time
  --screenshot FILE   write the frame at --at seconds as a PNG file and end
  --at SECONDS        game time of the screenshot (0 or more)
  --size WxH          window and screenshot size in pixels (default 1280x720)
  --seed N            the random draws of a --headless or --screenshot run (which ghosts
                      race and where they start, nicknames, flags); default 20240101
  --send-ghost LEVEL  upload LEVEL's record file (ghost_records/LEVEL.json) to the ghost
                      service again, print the service's answer and end
  --help, -h          show this text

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
