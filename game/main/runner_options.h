#pragma once
// The echorun command line: what the headless runner is asked to do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace echo::game {

/// Parsed command-line options of echorun.
struct RunnerOptions {
    /// --help / -h: print the usage and end.
    bool help = false;
    /// --headless: no window, no sound card, simulated clock.
    bool headless = false;
    /// --race: levels race the chosen opponents, as the level tile's Race mode does.
    bool race = false;
    /// --scene NAME: the scene loaded first; the game's own first scene when not given.
    std::string scene = "PreInit";
    /// --frames N: run exactly N frames.
    std::optional<int64_t> frames;
    /// --seconds S: run until S seconds of game time have passed.
    std::optional<double> seconds;
    /// --frame-dt D: seconds per frame (and per wall-clock step).
    double frameDt = 0.016;
    /// True when --frame-dt was given (a page then steps its frames by it, as a headless run does).
    bool frameDtGiven = false;
    /// --input FILE: the scripted input to play.
    std::string inputFile;
    /// --data-dir DIR: the persistent data folder (preferences, ghost records).
    std::string dataDir;
    /// --scene-dir DIR (repeatable): folders searched for scene files before the built-in ones.
    std::vector<std::string> sceneDirs;
    /// --level-list FILE: the level list every scene reads in place of the resources' one.
    std::string levelList;
    /// --trace-player S: log the player's position every S seconds of game time.
    std::optional<double> tracePlayer;
    /// --screenshot FILE: render the frame at --at seconds of game time into FILE (PNG) and end.
    std::string screenshot;
    /// --at SECONDS: the game time of the screenshot.
    std::optional<double> at;
    /// --seed N: the random draws of a simulated-clock run (which ghosts, where they start, ...).
    std::uint32_t seed = 20240101;
    /// --send-ghost LEVEL: upload LEVEL's record file again, print the answer and end.
    std::string sendGhost;
    /// --camera-report: measure how often the camera shows the player and the way ahead, print it.
    bool cameraReport = false;
    /// --size WxH: the window's (and the screenshot's) size in pixels.
    int width = 1280;
    int height = 720;
};

/// The largest window side --size accepts.
inline constexpr int kMaxWindowSide = 8192;

/// Game time a run lasts when neither --frames nor --seconds is given.
inline constexpr double kDefaultRunSeconds = 10.0;
/// The longest frame the frame loop takes without capping it.
inline constexpr double kMaxFrameDt = 0.333;

/// Parses the arguments after the program name; an Error with a one-line reason for an unknown
/// option, a missing or malformed value, conflicting options, or a missing --scene.
Result<RunnerOptions> ParseRunnerArgs(const std::vector<std::string_view>& args);

/// The text printed by --help.
std::string RunnerUsage();

}  // namespace echo::game
