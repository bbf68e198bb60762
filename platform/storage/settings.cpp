/*
 * Holds the override texts behind the typed settings and turns such a text into a value. Two maps,
 * one filled from files and one from code, are kept apart so that Override can rank them at each
 * lookup, with the environment read in between. Setting::Get asks Override for a text, gives it to
 * the ParseSettingText overload for its type, and calls WarnUnparsable when that fails. One mutex
 * guards both maps and the set of names already warned about.
 */
#include "platform/storage/settings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/char_conv.h"
#include "platform/base/log.h"
#include "platform/json/value.h"
#include "platform/storage/app_folders.h"

namespace echo {

SettingsStore& SettingsStore::Current() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::DefaultFilePath() {
    const std::string base = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    // XdgBaseFolder returns an empty string when there is no home folder either; the path is then
    // relative to the working directory instead of starting at the root.
    return (base.empty() ? std::string("./.config") : base) + "/echorun/settings.json";
}

Result<void> SettingsStore::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Ok();  // no settings file: every setting keeps its default
    std::ostringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), path);
}

Result<void> SettingsStore::LoadText(std::string_view jsonText, std::string_view origin) {
    auto parsed = json::Parse(jsonText);
    if (!parsed.ok()) {
        return Error{"settings: " + std::string(origin) + ": " + parsed.error().message};
    }
    const json::Value& root = parsed.value();
    if (!root.IsObject()) return Error{"settings: " + std::string(origin) + ": not a JSON object"};
    // Values are gathered here first and merged only after each member has passed, so a bad member
    // leaves the earlier overrides untouched.
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : root.Members()) {
        if (value.IsString()) {
            values[key] = value.AsString();
        } else if (value.IsBool()) {
            values[key] = value.AsBool() ? "true" : "false";
        } else if (value.IsNumber()) {
            values[key] = json::Write(value);
        } else {
            return Error{"settings: " + std::string(origin) + ": \"" + key +
                         "\" must be a text, a number or true/false"};
        }
    }
    std::lock_guard lock(mutex_);
    // Merges instead of replacing: loading {"a":"1","b":"x"} and then {"a":"2"} leaves a = 2 and b
    // = x.
    for (auto& [k, v] : values) file_[k] = std::move(v);
    return Ok();
}

std::optional<std::string> SettingsStore::Override(std::string_view name) const {
    std::lock_guard lock(mutex_);
    if (auto it = code_.find(name); it != code_.end()) return it->second;
    const std::string envName = "ECHORUN_" + std::string(name);
    // A variable set to an empty text still counts as an override and hides the file's value. For
    // a bool or number it then fails to parse, and Get returns the built-in default, not the
    // file's value.
    if (const char* env = std::getenv(envName.c_str()); env != nullptr) return std::string(env);
    if (auto it = file_.find(name); it != file_.end()) return it->second;
    return std::nullopt;
}

void SettingsStore::Set(std::string_view name, std::string value) {
    std::lock_guard lock(mutex_);
    code_[std::string(name)] = std::move(value);
}

void SettingsStore::Clear() {
    std::lock_guard lock(mutex_);
    code_.clear();
    file_.clear();
    warned_.clear();
}

void SettingsStore::WarnUnparsable(std::string_view name, std::string_view text) const {
    {
        // The lock covers only the warned_ set and is released before logging. emplace reports
        // false for a name already there, which keeps a setting read every frame from flooding the
        // log.
        std::lock_guard lock(mutex_);
        if (!warned_.emplace(name).second) return;
    }
    LogWarning("settings: \"" + std::string(name) + "\" override \"" + std::string(text) +
               "\" is not a valid value; using the built-in default");
}

// Any text fits, so a text setting never causes a warning.
bool ParseSettingText(std::string_view text, std::string& out) {
    out = std::string(text);
    return true;
}

// Only these exact spellings count; "TRUE" or "yes" is refused, and out keeps its value.
bool ParseSettingText(std::string_view text, bool& out) {
    if (text == "true" || text == "True" || text == "1") {
        out = true;
        return true;
    }
    if (text == "false" || text == "False" || text == "0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseSettingText(std::string_view text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "42" passes, while "42px", " 42" and an empty text fail. A
    // number too large for int sets ec and fails too.
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// Follows the int overload: leftover characters make it fail, and out changes only on success.
bool ParseSettingText(std::string_view text, double& out) {
    double value = 0;
    auto [end, ec] = echo::FromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

}  // namespace echo
