// nickgen: writes the game's nickname files "0.json" … "89.json" into a folder.
//   nickgen OUTPUT_FOLDER
// Exit status 0 when every file was written, 1 on a write error, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "tools/nickgen/nick_maker.h"

int main(int argc, char** argv) {
    using namespace echo::nickgen;
    if (argc != 2) {
        std::fprintf(stderr, "usage: nickgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "nickgen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (int k = 0; k < kFileCount; ++k) {
        const std::string path = folder + "/" + std::to_string(k) + ".json";
        // Replaced whole, so a build stopped halfway never leaves a cut-off file for the game.
        if (auto written = echo::WriteFileAtomically(path, NicknameFileText(MakeNicknames(k))); !written.ok()) {
            std::fprintf(stderr, "nickgen: cannot write %s: %s\n", path.c_str(), written.error().message.c_str());
            return 1;
        }
    }
    return 0;
}
