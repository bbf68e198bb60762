#pragma once
// The folders the game reads and writes outside the scene files:
// - persistent data: preferences, ghost records, cached ghosts. $XDG_DATA_HOME/echorun, else
//   ~/.local/share/echorun; the runner's --data-dir replaces it. Created on first use.
// - resources: scenes, templates and the small sources shipped with the game. <exe dir>/assets when
//   that folder exists (an installed game), else the source tree's assets/ folder (a build tree).
// - streaming assets: generated binary assets (sounds, flags, nickname files). <exe dir>/streaming_assets
//   when it exists, else <build dir>/assets when it exists, else the resources folder.
// Every folder can be set by the app or a test; a set folder wins over the defaults.

#include <mutex>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace echo {

/// Where the game's folders are; one per process through Current(), separate instances for tests.
class AppFolders {
public:
    /// The process-wide folders.
    static AppFolders& Current();

    /// The persistent data folder (not created by this call).
    std::string PersistentDataPath() const;
    /// The persistent data folder, created (with its parents) when missing; an error when it can't be.
    Result<std::string> EnsurePersistentDataPath() const;
    /// Replaces the persistent data folder (--data-dir); an empty path returns to the default.
    void SetPersistentDataPath(std::string path);

    /// The resources folder (scenes, templates, level list).
    std::string ResourcesPath() const;
    /// Replaces the resources folder; an empty path returns to the default.
    void SetResourcesPath(std::string path);

    /// The streaming assets folder (generated sounds, flags, nickname files).
    std::string StreamingAssetsPath() const;
    /// Replaces the streaming assets folder; an empty path returns to the default.
    void SetStreamingAssetsPath(std::string path);

    /// $XDG_DATA_HOME/echorun, else $HOME/.local/share/echorun (./echorun-data when HOME is unset).
    static std::string DefaultPersistentDataPath();
    /// The folder holding the running executable ("." when it can't be read).
    static std::string ExecutableDir();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> persistent_;
    std::optional<std::string> resources_;
    std::optional<std::string> streaming_;
};

/// An XDG base folder: $variable when set and not empty, else $HOME/underHome ("" when HOME is
/// unset or empty). XdgBaseFolder("XDG_CONFIG_HOME", ".config").
std::string XdgBaseFolder(const char* variable, const char* underHome);

/// Creates path and its missing parents (mode 0755); an error naming the path when it fails.
Result<void> CreateFolders(const std::string& path);

}  // namespace echo
