/*
 * Works out where the game's data, resources and streaming assets lie, and creates folders on
 * request. Each getter first looks for a path that was set, under mutex_, and otherwise derives
 * one anew from the environment or the executable's location. Paths are returned as copies, so
 * callers hold no reference to guarded state.
 */
#include "platform/storage/app_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace echo {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    // The error_code overload does not throw on a file system error; a path that is missing or
    // cannot be examined counts as no folder.
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// An empty path goes back to the built-in choice.
void SetOrReset(std::optional<std::string>& slot, std::string path) {
    if (path.empty()) {
        slot.reset();
    } else {
        slot = std::move(path);
    }
}

}  // namespace

AppFolders& AppFolders::Current() {
    // Built on the first call; the language makes this initialisation happen once even when
    // threads race.
    static AppFolders folders;
    return folders;
}

std::string XdgBaseFolder(const char* variable, const char* underHome) {
    // A variable that is set but empty is treated like an unset one. With HOME=/home/user and
    // underHome ".config" the fallback gives /home/user/.config.
    if (const char* xdg = std::getenv(variable); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/" + underHome;
    return "";
}

std::string AppFolders::DefaultPersistentDataPath() {
    const std::string base = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
    // The last resort is relative, so it depends on the working directory.
    return base.empty() ? "./echorun-data" : base + "/echorun";
}

std::string AppFolders::ExecutableDir() {
    std::error_code ec;
    // On Linux this link names the running program, so /opt/game/run gives /opt/game whatever the
    // working directory is.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return ".";
    return exe.parent_path().string();
}

std::string AppFolders::PersistentDataPath() const {
    std::lock_guard lock(mutex_);
    return persistent_ ? *persistent_ : DefaultPersistentDataPath();
}

Result<std::string> AppFolders::EnsurePersistentDataPath() const {
    // The copy keeps the created and the returned path the same, even if another thread sets a new
    // one meanwhile.
    std::string path = PersistentDataPath();
    if (auto made = CreateFolders(path); !made.ok()) return made.error();
    return path;
}

void AppFolders::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(mutex_);
    SetOrReset(persistent_, std::move(path));
}

std::string AppFolders::ResourcesPath() const {
    {
        std::lock_guard lock(mutex_);
        if (resources_) return *resources_;
    }
    std::string installed = ExecutableDir() + "/assets";
    if (IsFolder(installed)) return installed;
#ifdef ECHO_DEFAULT_RESOURCES_DIR
    return ECHO_DEFAULT_RESOURCES_DIR;
#else
    // Returned even when the folder is missing, so the caller still gets a path.
    return installed;
#endif
}

void AppFolders::SetResourcesPath(std::string path) {
    std::lock_guard lock(mutex_);
    SetOrReset(resources_, std::move(path));
}

std::string AppFolders::StreamingAssetsPath() const {
    {
        std::lock_guard lock(mutex_);
        if (streaming_) return *streaming_;
    }
    std::string installed = ExecutableDir() + "/streaming_assets";
    if (IsFolder(installed)) return installed;
#ifdef ECHO_DEFAULT_STREAMING_DIR
    if (IsFolder(ECHO_DEFAULT_STREAMING_DIR)) return ECHO_DEFAULT_STREAMING_DIR;
#endif
    // ResourcesPath takes the same non-recursive mutex, so the lock above must be released by now
    // or this call would deadlock.
    return ResourcesPath();
}

void AppFolders::SetStreamingAssetsPath(std::string path) {
    std::lock_guard lock(mutex_);
    SetOrReset(streaming_, std::move(path));
}

Result<void> CreateFolders(const std::string& path) {
    std::error_code ec;
    if (IsFolder(path)) return Ok();
    fs::create_directories(path, ec);
    // Looks again after creating, so success means that the path really is a folder; the second
    // message serves when no error code was given.
    if (ec || !IsFolder(path)) {
        return Error{"cannot create folder " + path + ": " + (ec ? ec.message() : "not a folder")};
    }
    return Ok();
}

}  // namespace echo
