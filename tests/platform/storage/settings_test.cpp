/*
 * Checks how a setting's value is chosen from its built-in default, a JSON file, an environment
 * variable named ECHORUN_ plus the setting's name, and a value set in code, each later one
 * winning. A Setting holds the name and default, while overrides come from the environment and one
 * process-wide SettingsStore. Both outlast a test, so the fixture clears the store and restores
 * the variables. A test must therefore change a variable through SetVariable() or SetEnv() first,
 * or the change leaks into later tests.
 */
#include "platform/storage/settings.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

// Every test starts and ends with no overrides; environment variables it sets get their old
// values back.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore::Current().Clear(); }
    void TearDown() override {
        SettingsStore::Current().Clear();
        // Undone in reverse because a variable may be set twice. With XDG_CONFIG_HOME set to
        // "/tmp/cfg" and then to "", the list holds the original and then "/tmp/cfg"; going
        // backwards restores the original last.
        for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void SetVariable(const std::string& name, const std::string& value) {
        // The old value is copied into a std::string before setenv(), which may invalidate the
        // pointer from getenv(). nullopt marks a variable that was not set, as opposed to one set
        // to empty text.
        const char* old = std::getenv(name.c_str());
        savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    /// Overrides a setting through its environment variable.
    void SetEnv(const std::string& setting, const std::string& value) { SetVariable("ECHORUN_" + setting, value); }

    SettingsStore& store = SettingsStore::Current();
    test::TempFolder folder;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

TEST_F(SettingsTest, LayersOverrideTheDefaultInOrderFileEnvironmentCode) {
    struct Case {
        const char* what;
        std::optional<int> file, env, code;
        int expected;
    };
    const Case cases[] = {
        {"default only", {}, {}, {}, 7},           {"file", 10, {}, {}, 10},
        {"environment", {}, 20, {}, 20},           {"code", {}, {}, 30, 30},
        {"environment over file", 10, 20, {}, 20}, {"code over file", 10, {}, 30, 30},
        {"code over everything", 10, 20, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore::Current().Clear();
        // SetEnv() is called for its side effect of recording the old value for TearDown(); the
        // unsetenv() after it then starts the case without an environment layer, even if the
        // previous case left 20 there.
        SetEnv("test_layers", "");
        unsetenv("ECHORUN_test_layers");
        // Built before the layers are filled, so Get() has to look them up when called. In "code
        // over file" the file gives 10 and the code 30, so Get() returns 30 while Default() stays
        // 7.
        const Setting<int> setting("test_layers", 7);
        if (c.file) {
            const std::string path = folder.File("settings.json");
            test::WriteText(path, "{\"test_layers\": " + std::to_string(*c.file) + "}");
            ASSERT_TRUE(store.LoadFile(path));
        }
        if (c.env) SetEnv("test_layers", std::to_string(*c.env));
        if (c.code) store.Set("test_layers", std::to_string(*c.code));
        EXPECT_EQ(setting.Get(), c.expected);
        EXPECT_EQ(setting.Default(), 7);
    }
}

TEST_F(SettingsTest, FileValuesOfEveryKindReachTheirSettings) {
    const std::string path = folder.File("settings.json");
    test::WriteText(path, R"({"t_url": "https://ghosts.example.org", "t_on": false, "t_count": 12,
                              "t_ratio": 0.25})");
    ASSERT_TRUE(store.LoadFile(path));
    // Each default differs from the value in the file, so a setting that missed its override would
    // show.
    EXPECT_EQ(Setting<std::string>("t_url", "").Get(), "https://ghosts.example.org");
    EXPECT_FALSE(Setting<bool>("t_on", true).Get());
    EXPECT_EQ(Setting<int>("t_count", 0).Get(), 12);
    EXPECT_DOUBLE_EQ(Setting<double>("t_ratio", 1.0).Get(), 0.25);
}

TEST_F(SettingsTest, AMissingFileIsNoOverrideAndABadFileIsKeptOut) {
    // An absent file is a success, so a caller can load the default path without checking that it
    // exists.
    EXPECT_TRUE(store.LoadFile(folder.File("absent.json")));
    const std::string good = folder.File("good.json");
    test::WriteText(good, R"({"t_kept": "from the good file"})");
    ASSERT_TRUE(store.LoadFile(good));

    struct Case {
        const char* what;
        const char* text;
    };
    // Two of the texts carry "t_kept": "bad", so applying a file piece by piece would show. The
    // last is valid JSON and its first entry is fine, yet the list in the second rejects the whole
    // file.
    const Case cases[] = {
        {"not JSON", R"({"t_kept": "bad", )"},
        {"not an object", R"(["t_kept"])"},
        {"a value of the wrong kind", R"({"t_kept": "bad", "t_list": [1, 2]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = folder.File("bad.json");
        test::WriteText(bad, c.text);
        auto loaded = store.LoadFile(bad);
        ASSERT_FALSE(loaded);
        EXPECT_NE(loaded.error().message.find(bad), std::string::npos) << loaded.error().message;
        // Nothing of the bad file counts; the earlier good file still does.
        EXPECT_EQ(Setting<std::string>("t_kept", "default").Get(), "from the good file");
    }
}

TEST_F(SettingsTest, AnUnparsableOverrideFallsBackToTheDefaultWithOneWarningPerName) {
    const Setting<int> count("t_min_count", 3);
    const Setting<bool> enabled("t_upload_enabled", true);
    SetEnv("t_min_count", "three");
    store.Set("t_upload_enabled", "maybe");
    LogCapture log;
    // Six reads, three of each setting, must give two log lines. One bad value comes from the
    // environment and one from code, so both layers are covered.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(count.Get(), 3);
        EXPECT_TRUE(enabled.Get());
    }
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Count("settings: \"t_min_count\" override \"three\" is not a valid value; using the "
                        "built-in default"),
              1);
    EXPECT_TRUE(log.HasSubstring("\"t_upload_enabled\" override \"maybe\""));
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Warning);

    // A fitting override is used without a word.
    log.Clear();
    // The capital F matters: "False" is accepted as a bool, not only the lower-case JSON spelling.
    store.Set("t_upload_enabled", "False");
    EXPECT_FALSE(enabled.Get());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SettingsTest, TheCaFileIsEmptyUnlessOverridden) {
    EXPECT_STREQ(kCaFileSetting.Name(), "ca_file");
    EXPECT_EQ(kCaFileSetting.Get(), "");
    // The setting's name goes into the variable as it is, giving ECHORUN_ca_file without a change
    // to upper case.
    SetEnv("ca_file", "/etc/echorun/ca.pem");
    EXPECT_EQ(kCaFileSetting.Get(), "/etc/echorun/ca.pem");
}

TEST_F(SettingsTest, TheDefaultFileFollowsXdgConfigHomeElseHome) {
    SetVariable("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(SettingsStore::DefaultFilePath(), "/tmp/cfg/echorun/settings.json");
    // A variable set to empty text counts as not set, so the path falls back to HOME with .config
    // added.
    SetVariable("XDG_CONFIG_HOME", "");
    SetVariable("HOME", "/tmp/home");
    EXPECT_EQ(SettingsStore::DefaultFilePath(), "/tmp/home/.config/echorun/settings.json");
}

}  // namespace
}  // namespace echo
