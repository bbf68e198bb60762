#pragma once
// Physics layers: 32 numbered slots with process-wide names. "Default" (0) and "IgnoreRaycast" (1)
// are built in; games name the others (e.g. "zemin") at start-up.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace echo {

/// Number of layer slots.
inline constexpr int kLayerCount = 32;
/// Layer of new objects.
inline constexpr int kDefaultLayer = 0;
/// Layer that ray casts skip.
inline constexpr int kIgnoreRaycastLayer = 1;

/// The slot named name, or -1 when no slot has that name.
int LayerIndex(std::string_view name);
/// The name of slot index ("" for an unnamed or out-of-range slot).
std::string LayerName(int index);
/// Names slot index (1..31 may be renamed; 0 stays "Default"); returns false for a bad index or an empty
/// name, or when another slot already has the name.
bool DefineLayer(int index, std::string_view name);
/// A mask with the bits of the named layers; unknown names are skipped.
std::uint32_t LayerMask(std::initializer_list<std::string_view> names);
/// Forgets every name except the built-in ones (for tests).
void ResetLayers();

}  // namespace echo
