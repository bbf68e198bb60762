// nickgen: writes the game's nickname files "0.json" … "89.json" into a folder.
//   nickgen OUTPUT_FOLDER
// Exit status 0 when every file was written, 1 on a write error, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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
        std::fprintf(stderr, "nickgen: cannot create %s: %s\n", folder.c_str(),
                     ec.message().c_str());
        return 1;
    }
    for (int k = 0; k < kFileCount; ++k) {
        const std::string path = folder + "/" + std::to_string(k) + ".json";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << NicknameFileText(MakeNicknames(k));
        if (!out.flush()) {
            std::fprintf(stderr, "nickgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
