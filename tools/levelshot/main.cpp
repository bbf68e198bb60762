// levelshot: writes the level map's pictures, one top-down PNG per level of the level list,
// named after the list's levelSprites. Run from the repository root with SDL_VIDEODRIVER=offscreen:
//
//   levelshot [--list assets/level_list.json] [--size 384x256] OUTDIR [SCENE...]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/shared/level_list.h"
#include "platform/base/log.h"
#include "tools/levelshot/level_shot.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: levelshot [--list FILE] [--size WxH] OUTDIR [SCENE...]\n");
    // Exit code 2 marks a bad command line or an unreadable level list; 1 is kept for shots that
    // failed.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listPath = "assets/level_list.json";
    int width = 384, height = 256;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The i + 1 < argc test keeps ++i inside argv: a trailing --list with no value falls
        // through to the dash branch and ends in the usage text.
        if (arg == "--list" && i + 1 < argc) {
            listPath = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 ||
                height > 4096)
                return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            rest.push_back(arg);
        }
    }
    // OUTDIR is required: rest[0] and rest.begin() + 1 below rely on at least one entry.
    if (rest.empty()) return Usage();
    std::ifstream in(listPath);
    std::stringstream text;
    text << in.rdbuf();
    auto list = echo::game::ParseLevelList(text.str());
    // A file that could not be opened leaves in failed, so this covers a missing list as well as
    // one that does not parse.
    if (!in || !list) {
        std::fprintf(stderr, "levelshot: cannot read the level list %s\n", listPath.c_str());
        return 2;
    }
    const std::string outDir = rest[0];
    const std::vector<std::string> only(rest.begin() + 1, rest.end());
    int failures = 0;
    // Scenes and sprite names pair up by index and the loop stops at the shorter list: with five
    // scenes and four sprites, the fifth scene gets no picture.
    for (size_t k = 0; k < list->sceneNames.size() && k < list->levelSprites.size(); ++k) {
        const std::string& scene = list->sceneNames[k];
        if (!only.empty() && std::find(only.begin(), only.end(), scene) == only.end()) continue;
        echo::levelshot::ShotRequest request{scene, outDir + "/" + list->levelSprites[k] + ".png", width, height};
        // A failed shot is counted and the loop goes on to the next level; a single failure makes
        // the exit code 1.
        if (auto shot = echo::levelshot::ShootLevel(request); !shot) {
            std::fprintf(stderr, "levelshot: %s: %s\n", scene.c_str(), shot.error().message.c_str());
            ++failures;
        } else {
            std::printf("levelshot: %s -> %s\n", scene.c_str(), request.output.c_str());
        }
    }
    return failures ? 1 : 0;
}
