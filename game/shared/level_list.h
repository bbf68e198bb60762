#pragma once
// The order of the levels: three index-aligned lists (display names, scene names, map pictures),
// stored as a JSON file in the resources folder ("level_list.json") and shared by the finish, the
// HUD and the level map. Its one rule answers which scene comes after the current one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/storage/settings.h"

namespace echo {
class AssetResolver;
class World;
}  // namespace echo

namespace echo::game {

struct LevelList {
    /// Display name of each level, in the order of play.
    std::vector<std::string> levelNames;
    /// Scene name of each level, same order; the keys of every per-level record.
    std::vector<std::string> sceneNames;
    /// Map picture of each level, same order.
    std::vector<std::string> levelSprites;

    /// The scene after the world's active scene in sceneNames (first exact match); none when the
    /// active scene is not listed, is the last entry, or no scene is active.
    std::optional<std::string> GetNextLevel(const World& world) const;
    /// The scene after sceneName in sceneNames, by the same rule.
    std::optional<std::string> GetNextLevel(std::string_view sceneName) const;
};

/// Reads a level list from its JSON text {"levelNames": [...], "sceneNames": [...],
/// "levelSprites": [...]}; absent lists stay empty, other keys are skipped. Lists of different
/// lengths are accepted (and logged as a warning by LoadLevelListFile).
Result<LevelList> ParseLevelList(std::string_view text);
/// Reads the level list file at path; an Error naming the file when it is missing or malformed.
Result<std::shared_ptr<LevelList>> LoadLevelListFile(const std::string& path);
/// A level list file read in place of every scene's "level_list.json" (tests, other level sets);
/// empty: the scene's own file. The runner's --level-list sets it.
inline const Setting<std::string> kLevelListFileSetting{"level_list_file", std::string()};

/// Registers the "level list" loader: a scene field std::shared_ptr<LevelList> written as a file
/// name ("level_list.json") loads that file from folder, or from the current resources folder
/// when folder is empty. Each load reads the file anew. While kLevelListFileSetting is set, a
/// scene's "level_list.json" reads that file instead.
void RegisterLevelListLoader(AssetResolver& resolver, std::string folder = {});

}  // namespace echo::game
