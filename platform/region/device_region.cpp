/*
 * Works out a region code, taking the setting first and otherwise cutting the territory out of a
 * locale environment variable.
 */
#include "platform/region/device_region.h"

#include <cstdlib>

#include "platform/storage/settings.h"

namespace echo {

std::string RegionFromLocale(std::string_view locale) {
    const size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos) return {};
    std::string_view territory = locale.substr(underscore + 1);
    // Without a codeset or modifier find_first_of gives npos and substr keeps the whole rest:
    // "de_DE" gives "DE".
    territory = territory.substr(0, territory.find_first_of(".@"));
    return std::string(territory);
}

std::string DeviceRegion() {
    if (std::optional<std::string> set = SettingsStore::Current().Override("region")) return *set;
    // The first non-empty variable decides, as the C library picks the messages locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The search ends here even without a territory: LC_ALL=C with LANG=de_DE.UTF-8 gives an
        // empty region.
        if (value && *value) return RegionFromLocale(value);
    }
    return {};
}

}  // namespace echo
