/*
 * Matches pattern names exactly, case included; the empty name means no pattern, whereas an
 * unknown name gives nullopt, so callers can tell them apart.
 */
#include "platform/render/texture_pattern.h"

namespace echo {

std::optional<TexturePattern> TexturePatternFromName(std::string_view name) {
    if (name.empty()) return TexturePattern::None;
    if (name == "checker") return TexturePattern::Checker;
    if (name == "grid") return TexturePattern::Grid;
    if (name == "stripes") return TexturePattern::Stripes;
    if (name == "noise") return TexturePattern::Noise;
    return std::nullopt;
}

}  // namespace echo
