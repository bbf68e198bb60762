/*
 * Checks how a region is taken from a locale string and which source DeviceRegion prefers: the
 * stored setting first, then LC_ALL, LC_MESSAGES and LANG. The string test touches no shared
 * state. The others change process-wide variables and the settings store, so their fixture unsets
 * the variables first, restores them afterwards and clears the store both times.
 */
#include "platform/region/device_region.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/storage/settings.h"

namespace echo {
namespace {

TEST(RegionFromLocale, TakesTheTerritory) {
    struct Case {
        const char* locale;
        const char* region;
    };
    // The region is the part after the underscore, up to a dot or at sign, with its case kept:
    // "sr_RS@latin" gives "RS" and "de_de.utf8" gives "de". With no underscore it is empty.
    const Case cases[] = {
        {"de_DE.UTF-8", "DE"},
        {"pt_BR", "BR"},
        {"sr_RS@latin", "RS"},
        {"en_GB.ISO-8859-1@euro", "GB"},
        {"C", ""},
        {"POSIX", ""},
        {"", ""},
        {"en", ""},
        {"C.UTF-8", ""},
        {"de_de.utf8", "de"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegionFromLocale(c.locale), c.region) << c.locale;
}

// Sets or clears the locale variables for one test and puts them back afterwards.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            // nullopt marks a variable that was unset, as distinct from one set to an empty
            // string, so TearDown can bring back either state.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        SettingsStore::Current().Clear();
    }
    void TearDown() override {
        for (size_t k = 0; k < std::size(kNames); ++k) {
            if (saved_[k]) {
                setenv(kNames[k], saved_[k]->c_str(), 1);
            } else {
                unsetenv(kNames[k]);
            }
        }
        SettingsStore::Current().Clear();
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", "ECHORUN_region"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, FirstNonEmptyVariableDecides) {
    EXPECT_EQ(DeviceRegion(), "");
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(DeviceRegion(), "FR");
    setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    EXPECT_EQ(DeviceRegion(), "IT");
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(DeviceRegion(), "IT");
    setenv("LC_ALL", "C", 1);  // "C" decides: no region
    EXPECT_EQ(DeviceRegion(), "");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(DeviceRegion(), "DE");
}

TEST_F(LocaleEnvironment, SettingOverridesTheLocale) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    SettingsStore::Current().Set("region", "US");
    EXPECT_EQ(DeviceRegion(), "US");
    // Unlike an empty variable, an empty setting still decides: the result is no region, not a
    // fall back to "DE".
    SettingsStore::Current().Set("region", "");
    EXPECT_EQ(DeviceRegion(), "");
}

}  // namespace
}  // namespace echo
