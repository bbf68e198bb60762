#pragma once
// Process-wide settings: each has a built-in default in code and can be overridden by the
// settings file ($XDG_CONFIG_HOME/echorun/settings.json), then by an environment variable named
// "ECHORUN_" + the setting's name (ECHORUN_urlWebApiBase=https://ghosts.example.org), then by a
// value set in code (tests, command-line options).

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace echo {

/// The override layers behind every Setting; one per process.
class SettingsStore {
public:
    /// The process-wide store.
    static SettingsStore& Current();

    /// Reads overrides from a JSON object file; a missing file is fine (no overrides), a bad one
    /// is an error and keeps the earlier overrides.
    Result<void> LoadFile(const std::string& path);
    /// Reads overrides from JSON object text (keys are setting names; values text, number or bool).
    Result<void> LoadText(std::string_view jsonText, std::string_view origin);
    /// The default settings file: $XDG_CONFIG_HOME/echorun/settings.json or ~/.config/echorun/settings.json.
    static std::string DefaultFilePath();

    /// The effective override text for a name: a value set in code, else the environment, else the file.
    std::optional<std::string> Override(std::string_view name) const;
    /// Sets a value in code (tests, command-line options); wins over every other layer.
    void Set(std::string_view name, std::string value);
    /// Forgets every override set in code and read from files (the environment stays), and which
    /// settings were already warned about.
    void Clear();
    /// Logs one warning per setting name that its override text does not fit its type and the
    /// built-in default is used; later calls for the same name stay quiet.
    void WarnUnparsable(std::string_view name, std::string_view text) const;

private:
    mutable std::mutex mutex_;
    mutable std::set<std::string, std::less<>> warned_;
    std::map<std::string, std::string, std::less<>> file_;
    std::map<std::string, std::string, std::less<>> code_;
};

/// Parses a setting text into a value; false when the text doesn't fit the type.
bool ParseSettingText(std::string_view text, std::string& out);
bool ParseSettingText(std::string_view text, bool& out);
bool ParseSettingText(std::string_view text, int& out);
bool ParseSettingText(std::string_view text, double& out);

/// One named setting with its built-in default; read it where it is used, every time.
template <class T>
class Setting {
public:
    /// name must outlive the setting (a string literal).
    constexpr Setting(const char* name, T defaultValue) : name_(name), default_(std::move(defaultValue)) {}

    /// The effective value: override if one parses, else the built-in default (with one warning
    /// per setting name in the log).
    T Get() const {
        SettingsStore& store = SettingsStore::Current();
        if (auto text = store.Override(name_)) {
            T value{};
            if (ParseSettingText(*text, value)) return value;
            store.WarnUnparsable(name_, *text);
        }
        return default_;
    }
    /// The setting's name, as used in the settings file and the environment.
    const char* Name() const { return name_; }
    /// The built-in default.
    const T& Default() const { return default_; }

private:
    const char* name_;
    T default_;
};

/// The CA file the HTTP client trusts in addition to the system store; empty: the system store only.
inline const Setting<std::string> kCaFileSetting{"ca_file", std::string()};

}  // namespace echo
