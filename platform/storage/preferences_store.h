#pragma once
// The preferences store: text keys mapping to one value each, a 32-bit int, a 32-bit float or a
// text. Reads and writes hit memory; Save writes every value to one JSON file in the persistent
// data folder ("preferences.json"), atomically: a crash at any moment leaves either the old file or
// the new one. Unsaved changes are also written when the store is destroyed (the orderly end of
// the app) or on Flush. A corrupt or unreadable file is logged, kept aside as
// "<file>.corrupt-<UTC time>" and the store starts empty. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/base/result.h"

namespace echo {

class PreferencesStore {
public:
    /// The file name inside the persistent data folder.
    static constexpr const char* kFileName = "preferences.json";

    /// A store with no file: Save succeeds and writes nothing (tests, tools).
    PreferencesStore();
    /// A store backed by filePath, loaded now: a missing file gives an empty store; a corrupt or
    /// unreadable one is logged as an error naming it, moved aside, and the store starts empty.
    explicit PreferencesStore(std::string filePath);
    /// Writes unsaved changes (Flush); a failure is logged.
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    /// The store file in the current persistent data folder (AppFolders), which is created.
    static std::string DefaultFilePath();

    /// The process-wide store the game reads and writes; an in-memory store until SetCurrent.
    static PreferencesStore& Current();
    /// Makes store (not owned, must outlive its use) the current one; nullptr returns to the
    /// built-in in-memory store.
    static void SetCurrent(PreferencesStore* store);

    /// True when a value of any kind is stored under key.
    bool HasKey(std::string_view key) const;
    /// The int under key; fallback when absent or stored as another kind.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    /// The float under key; fallback when absent or stored as another kind.
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    /// The text under key; fallback when absent or stored as another kind.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    /// Stores value under key, replacing a value of any kind; seen by every later read at once.
    void SetInt(std::string_view key, int32_t value);
    /// Stores value under key, replacing a value of any kind; kept bit-exactly (NaN payloads too).
    void SetFloat(std::string_view key, float value);
    /// Stores value under key, replacing a value of any kind; any bytes, kept exactly.
    void SetString(std::string_view key, std::string_view value);
    /// Removes every key (a later Save writes the empty store).
    void DeleteAll();

    /// Writes every value to the file now; on failure logs an error, returns it, and keeps the
    /// values in memory (still unsaved).
    Result<void> Save();
    /// Saves when some change is not yet written; otherwise does nothing.
    Result<void> Flush();
    /// True when a change was made since the last successful save or load.
    bool HasUnsavedChanges() const { return dirty_; }
    /// The backing file ("" for an in-memory store).
    const std::string& FilePath() const { return filePath_; }
    /// Number of stored keys.
    size_t Size() const { return values_.size(); }

private:
    using StoredValue = std::variant<int32_t, float, std::string>;

    void Load();
    void MoveAside(const std::string& reason);

    std::string filePath_;
    std::map<std::string, StoredValue, std::less<>> values_;
    bool dirty_ = false;
    // A bad file that could not be moved aside is never overwritten.
    bool keepOffFile_ = false;
};

/// Makes a store current for its lifetime, then restores the previous one; for tests and the app.
class ScopedCurrentPreferences {
public:
    explicit ScopedCurrentPreferences(PreferencesStore& store);
    ~ScopedCurrentPreferences();
    ScopedCurrentPreferences(const ScopedCurrentPreferences&) = delete;
    ScopedCurrentPreferences& operator=(const ScopedCurrentPreferences&) = delete;

private:
    PreferencesStore* previous_;
};

}  // namespace echo
