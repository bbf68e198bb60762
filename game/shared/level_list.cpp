/*
 * Turns the JSON list of levels into a shared LevelList and answers which scene follows another. A
 * file name written in a scene reaches the registered loader, which picks the path;
 * LoadLevelListFile reads the text, ParseLevelList parses it, and a failure comes back as an Error
 * instead of a list. Lookups read sceneNames alone, so the order of that list is the order of
 * play.
 */
#include "game/shared/level_list.h"

#include <fstream>
#include <sstream>

#include "platform/base/log.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/storage/app_folders.h"

namespace echo::game {

ECHO_JSON_RECORD(LevelList, levelNames, sceneNames, levelSprites)

std::optional<std::string> LevelList::GetNextLevel(const World& world) const {
    const Scene* active = world.ActiveScene();
    if (!active) return std::nullopt;
    return GetNextLevel(active->Name());
}

std::optional<std::string> LevelList::GetNextLevel(std::string_view sceneName) const {
    for (std::size_t index = 0; index < sceneNames.size(); ++index) {
        // The first match decides: with the scenes A, B, A, C the scene after A is B, so C is not
        // reached from A.
        if (sceneNames[index] != sceneName) continue;
        if (index + 1 < sceneNames.size()) return sceneNames[index + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

Result<LevelList> ParseLevelList(std::string_view text) {
    return json::FromJson<LevelList>(text);
}

Result<std::shared_ptr<LevelList>> LoadLevelListFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot open level list " + path};
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = ParseLevelList(text.str());
    if (!parsed) return Error{"level list " + path + ": " + parsed.error().message};
    LevelList& list = parsed.value();
    // The map and the finish read the three lists by the same index; say so when they drift apart.
    if (list.levelNames.size() != list.sceneNames.size() || list.levelSprites.size() != list.sceneNames.size()) {
        LogWarning("level list " + path + ": lists of different lengths (levelNames " +
                   std::to_string(list.levelNames.size()) + ", sceneNames " + std::to_string(list.sceneNames.size()) +
                   ", levelSprites " + std::to_string(list.levelSprites.size()) + ")");
    }
    // list refers into parsed, so it is moved out last, after the length check has read its sizes.
    return std::make_shared<LevelList>(std::move(list));
}

void RegisterLevelListLoader(AssetResolver& resolver, std::string folder) {
    // The loader keeps its own copy of folder because it runs after this function has returned.
    resolver.SetLoader<LevelList>(
        "level list", [folder = std::move(folder)](std::string_view name) -> Result<std::shared_ptr<LevelList>> {
            // The name is a file inside the folder: no absolute paths and no way out of it.
            if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos)
                return Error{"not a file name inside the resources folder"};
            // The override is the operator's or the test's own choice of file, not scene input.
            if (const std::string replaced = kLevelListFileSetting.Get();
                !replaced.empty() && name == "level_list.json")
                return LoadLevelListFile(replaced);
            // An empty folder is resolved at each load, not at registration, so a resources folder
            // that changes in between is followed.
            const std::string base = folder.empty() ? AppFolders::Current().ResourcesPath() : folder;
            return LoadLevelListFile(base + "/" + std::string(name));
        });
}

}  // namespace echo::game
