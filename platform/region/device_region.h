#pragma once
// The device's region: the territory of the user's locale, or the setting "region" when set.

#include <string>
#include <string_view>

namespace echo {

/// The territory of a POSIX locale name: "de_DE.UTF-8" → "DE", "sr_RS@latin" → "RS"; empty for
/// "C", "POSIX", an empty name or one without a territory ("en").
std::string RegionFromLocale(std::string_view locale);

/// The device's region code: the setting "region" when it is set (used as it stands, even empty);
/// else the territory of the first non-empty of LC_ALL, LC_MESSAGES and LANG; else empty.
std::string DeviceRegion();

}  // namespace echo
