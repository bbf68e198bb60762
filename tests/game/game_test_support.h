#pragma once
// Shared helpers of the game tests: a file read whole, a throw-away folder and a preferences store
// in it that is current while the fixture lives.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/storage/preferences_store.h"

namespace echo::game::test {

/// The whole content of the file at path, byte for byte ("" when it cannot be read).
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A fresh folder under the temp directory, removed with its contents afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "echo-game-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// A file-backed preferences store, current while this lives; Reopen reads the file back as a
/// fresh store would at the next start.
class TempPreferences {
public:
    TempPreferences() { Open(); }

    PreferencesStore& Store() { return *store_; }
    /// What a fresh start would read: the store file as it is on disk now.
    std::unique_ptr<PreferencesStore> ReadFileAsStored() const {
        return std::make_unique<PreferencesStore>(dir_.File(PreferencesStore::kFileName));
    }
    /// Ends the store in order (unsaved values are written) and opens the file again.
    void Restart() {
        scope_.reset();
        store_.reset();
        Open();
    }

private:
    void Open() {
        store_ = std::make_unique<PreferencesStore>(dir_.File(PreferencesStore::kFileName));
        scope_ = std::make_unique<ScopedCurrentPreferences>(*store_);
    }

    TempDir dir_;
    std::unique_ptr<PreferencesStore> store_;
    std::unique_ptr<ScopedCurrentPreferences> scope_;
};

}  // namespace echo::game::test
