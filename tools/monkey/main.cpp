// monkey: random taps, clicks, drags, keys, text and gamepad events over every scene of the game,
// headless, following the scene flow. Prints its seed first, then what it saw; exits 1 when the
// engine logged an error line (a crash or a sanitizer report ends it on its own).
//   monkey [--seed N] [--seconds WALL] [--game-seconds GAME] [--leg-seconds GAME] [--data-dir DIR]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/monkey/monkey_run.h"

namespace {

bool Number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && out >= 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: monkey [--seed N] [--seconds WALL] [--game-seconds GAME] [--leg-seconds GAME] "
                 "[--data-dir DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    echo::game::MonkeyOptions options;
    options.wallSeconds = 120;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return Usage();
        double value = 0;
        if (arg == "--data-dir") {
            options.dataDir = argv[++i];
        } else if (!Number(argv[i + 1], value)) {
            return Usage();
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint32_t>(value);
            ++i;
        } else if (arg == "--seconds") {
            options.wallSeconds = value;
            ++i;
        } else if (arg == "--game-seconds") {
            options.gameSeconds = value;
            options.wallSeconds = 0;
            ++i;
        } else if (arg == "--leg-seconds" && value > 0) {
            options.legSeconds = value;
            ++i;
        } else {
            return Usage();
        }
    }
    std::string scratch;
    if (options.dataDir.empty()) {
        scratch = (std::filesystem::temp_directory_path() / ("echo-monkey-" + std::to_string(getpid()))).string();
        options.dataDir = scratch;
    }
    std::printf("monkey: seed %u\n", options.seed);
    std::fflush(stdout);
    const echo::game::MonkeyReport report = echo::game::RunMonkey(options);
    std::printf("monkey: seed %u, %d legs, %lld frames, %.1f s of game time\n", options.seed, report.legs,
                static_cast<long long>(report.frames), report.gameSeconds);
    for (const auto& [scene, legs] : report.scenesSeen)
        std::printf("monkey: scene %s in %d legs\n", scene.c_str(), legs);
    for (const std::string& error : report.errors) std::printf("monkey: error line: %s\n", error.c_str());
    std::printf("monkey: %d error lines about the unreachable ghost service (expected offline)\n", report.offlineLines);
    std::printf("monkey: %zu engine error lines\n", report.errors.size());
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return report.errors.empty() ? 0 : 1;
}
