#pragma once
// A colour with red, green, blue and alpha from 0 to 1.

namespace echo {

/// Linear RGBA colour, each channel from 0 to 1; opaque white by default.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace echo
