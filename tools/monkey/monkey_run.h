#pragma once
// A monkey run: legs of random input over the game's scenes, each leg a fresh session started at
// the next scene of the list (the first screen, the menu, every level, the test course, the ad
// test screen) and following the scene flow wherever the input leads. Errors the engine logs,
// and scenes it cannot load, are counted; a crash or a sanitizer report ends the process itself.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace echo::game {

/// What a monkey run is asked to do.
struct MonkeyOptions {
    std::uint32_t seed = 2027;        ///< the first leg's seed; leg k uses seed + k
    double wallSeconds = 0;           ///< stop starting legs after this much real time (0: no limit)
    double gameSeconds = 0;           ///< stop after this much game time over all legs (0: no limit)
    double legSeconds = 30;           ///< game time of one leg
    std::string dataDir;              ///< the data folder the legs share (required); legs from the
                                      ///< first screen use an empty folder below it
    std::vector<std::string> scenes;  ///< first scene of each leg in turn (empty: the game's own list)
};

/// What a monkey run saw.
struct MonkeyReport {
    int legs = 0;
    std::int64_t frames = 0;
    double gameSeconds = 0;
    std::map<std::string, int> scenesSeen;  ///< each scene that was active, with the legs it was active in
    std::vector<std::string> errors;        ///< the error lines the engine logged
    int offlineLines = 0;                   ///< error lines about the unreachable ghost service
};

/// The game's first screen; a leg from it starts from an empty data folder (a first launch).
inline constexpr const char* kFirstLaunchScene = "PreInit";

/// Where the monkey's ghost service addresses point: a port nobody listens on.
inline constexpr const char* kDeadAddress = "127.0.0.1 port 9";

/// The first scene of each leg when none are given: "PreInit", "Menu", the listed levels,
/// "DevCourse" and "AdsTestScene".
std::vector<std::string> MonkeyScenes();

/// Plays legs until the wall-clock or game-time budget is spent (at least one leg).
MonkeyReport RunMonkey(const MonkeyOptions& options);

}  // namespace echo::game
