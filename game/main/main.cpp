// echorun: the game's program: in a window, headless, or shooting one frame (see --help).

#include <cstdio>
#include <string_view>
#include <vector>

#include "game/main/headless_runner.h"
#include "game/main/runner_options.h"
#include "game/main/screenshot_runner.h"
#include "game/main/send_ghost_runner.h"
#include "game/main/web_runner.h"
#include "game/main/windowed_runner.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = echo::game::ParseRunnerArgs(args);
    if (!options) {
        std::fprintf(stderr, "echorun: %s (see echorun --help)\n", options.error().message.c_str());
        return echo::game::kExitBadUsage;
    }
    if (options->help) {
        std::fputs(echo::game::RunnerUsage().c_str(), stdout);
        return echo::game::kExitOk;
    }
    if (!options->sendGhost.empty()) return echo::game::RunSendGhost(*options);
    if (!options->screenshot.empty()) return echo::game::RunScreenshot(*options);
#ifdef __EMSCRIPTEN__
    // In a page the game always runs in the page's canvas, from the browser's animation frames.
    return echo::game::RunWeb(*options);
#endif
    if (!options->headless) return echo::game::RunWindowed(*options);
    return echo::game::RunHeadless(*options);
}
