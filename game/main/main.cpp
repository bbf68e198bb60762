// echorun: the game's program. For now it runs headless (see --help).

#include <cstdio>
#include <string_view>
#include <vector>

#include "game/main/headless_runner.h"
#include "game/main/runner_options.h"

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
    return echo::game::RunHeadless(*options);
}
