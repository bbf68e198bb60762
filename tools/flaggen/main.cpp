// flaggen: paints the game's flag pictures into a folder, one PNG per country code ("tr.png").
//   flaggen OUTPUT_FOLDER [CODE...]      (no codes: every flag)
// Exit status 0 when every file was written, 1 on a write error, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/flaggen/flag_catalog.h"

int main(int argc, char** argv) {
    using namespace echo::flaggen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: flaggen OUTPUT_FOLDER [CODE...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "flaggen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<const FlagRecipe*> chosen;
    for (int k = 2; k < argc; ++k) {
        const FlagRecipe* recipe = FindFlag(argv[k]);
        if (!recipe) {
            std::fprintf(stderr, "flaggen: no flag \"%s\"\n", argv[k]);
            return 2;
        }
        chosen.push_back(recipe);
    }
    if (chosen.empty())
        for (const FlagRecipe& recipe : AllFlags()) chosen.push_back(&recipe);
    for (const FlagRecipe* recipe : chosen) {
        const std::string path = folder + "/" + std::string(recipe->code) + ".png";
        echo::Result<void> written = echo::WritePng(PaintFlag(*recipe), path);
        if (!written.ok()) {
            std::fprintf(stderr, "flaggen: %s\n", written.error().message.c_str());
            return 1;
        }
    }
    return 0;
}
