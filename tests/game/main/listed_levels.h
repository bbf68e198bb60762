#pragma once
// The committed level list, read for tests that run one case per listed level.

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/shared/level_list.h"

namespace echo::game {

/// The level list in assets/level_list.json (empty when it is missing or malformed).
inline LevelList ReadCommittedLevelList() {
    std::ifstream in(ECHO_SOURCE_DIR "/assets/level_list.json");
    std::stringstream text;
    text << in.rdbuf();
    auto list = ParseLevelList(text.str());
    return list ? *list : LevelList{};
}

/// The listed scene names; one name that says so when the list is missing or empty, so the
/// cases fail instead of vanishing.
inline std::vector<std::string> ListedScenes() {
    std::vector<std::string> scenes = ReadCommittedLevelList().sceneNames;
    if (scenes.empty()) scenes.push_back("(the level list is missing or empty)");
    return scenes;
}

/// A test case name for a level or file name: letters and digits kept, the rest '_'.
inline std::string CaseNameOf(const ::testing::TestParamInfo<std::string>& test) {
    std::string name;
    for (char c : test.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace echo::game
