// levelfacts: writes the level facts file ghostd checks runs against, from the level scenes as
// the game loads them (every level of the level list, plus any scene named). Run from the
// repository root; the build runs it into the build tree:
//
//   levelfacts [--list assets/level_list.json] OUTFILE [SCENE...]

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/shared/level_list.h"
#include "tools/levelfacts/level_facts_writer.h"

int main(int argc, char** argv) {
    std::string listPath = "assets/level_list.json";
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--list" && i + 1 < argc) {
            listPath = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: levelfacts [--list FILE] OUTFILE [SCENE...]\n");
            return 2;
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.empty()) {
        std::fprintf(stderr, "usage: levelfacts [--list FILE] OUTFILE [SCENE...]\n");
        return 2;
    }
    std::ifstream in(listPath);
    std::stringstream text;
    text << in.rdbuf();
    auto list = echo::game::ParseLevelList(text.str());
    if (!in || !list) {
        std::fprintf(stderr, "levelfacts: cannot read the level list %s\n", listPath.c_str());
        return 2;
    }
    std::vector<echo::levelfacts::LevelEntry> scenes;
    for (size_t k = 0; k < list->sceneNames.size(); ++k) {
        scenes.push_back({list->sceneNames[k], k < list->levelNames.size() ? list->levelNames[k] : "",
                          k < list->levelSprites.size() ? list->levelSprites[k] + ".png" : ""});
    }
    for (auto it = rest.begin() + 1; it != rest.end(); ++it) scenes.push_back({*it, "", ""});
    auto facts = echo::levelfacts::LevelFactsJson(scenes);
    if (!facts) {
        std::fprintf(stderr, "levelfacts: %s\n", facts.error().message.c_str());
        return 1;
    }
    const std::string tmp = rest[0] + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << *facts;
        if (!out) {
            std::fprintf(stderr, "levelfacts: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), rest[0].c_str()) != 0) {
        std::fprintf(stderr, "levelfacts: cannot write %s\n", rest[0].c_str());
        return 1;
    }
    std::printf("levelfacts: %zu levels -> %s\n", scenes.size(), rest[0].c_str());
    return 0;
}
