#pragma once
// A small painter for flags: layers of flat shapes (stripes, rectangles, discs, stars, triangles,
// bands between two points) composited in order onto an RGBA picture, each edge anti-aliased by
// 4×4 samples per pixel. Shapes are placed in flag units: x from 0 (hoist) to the flag's aspect
// (fly), y from 0 (top) to 1 (bottom), so discs stay round whatever the proportions.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/image/png_writer.h"

namespace echo::flaggen {

/// An opaque colour.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

/// A point in flag units.
struct Pt {
    float x = 0.0f, y = 0.0f;
};

class FlagPainter {
public:
    /// A picture of width × height pixels; flag units run 0..width/height across, 0..1 down.
    FlagPainter(int width, int height);

    /// Width in flag units (the aspect ratio).
    float Aspect() const { return aspect_; }
    /// Paints everywhere.
    void Fill(Rgb colour);
    /// Horizontal stripes from top to bottom, heights in proportion to weights (default equal).
    void HStripes(std::initializer_list<Rgb> colours, std::initializer_list<float> weights = {});
    /// Vertical stripes from hoist to fly, widths in proportion to weights (default equal).
    void VStripes(std::initializer_list<Rgb> colours, std::initializer_list<float> weights = {});
    /// The rectangle from (x0, y0) to (x1, y1).
    void Rect(float x0, float y0, float x1, float y1, Rgb colour);
    /// A disc of radius r around c.
    void Disc(Pt c, float r, Rgb colour);
    /// A ring between radii inner and outer around c.
    void Ring(Pt c, float inner, float outer, Rgb colour);
    /// A five-pointed star of outer radius r around c, a point turned by degrees from straight up.
    void Star(Pt c, float r, Rgb colour, float degrees = 0.0f);
    /// A filled polygon (any simple outline, points in order).
    void Polygon(std::initializer_list<Pt> points, Rgb colour);
    /// A straight band of the given width from a to b (ends cut square).
    void Band(Pt a, Pt b, float width, Rgb colour);
    /// A cross of the given arm width centred at (cx, cy), reaching every edge.
    void Cross(float cx, float cy, float width, Rgb colour);
    /// A crescent: the disc (c, r) without the disc (c2, r2).
    void Crescent(Pt c, float r, Pt c2, float r2, Rgb colour);

    /// The picture painted so far (straight alpha, opaque).
    const RgbaImage& Image() const { return image_; }

private:
    using Inside = std::function<bool(float, float)>;
    /// Paints colour where inside holds, anti-aliased; only pixels of the bounding box are tested.
    void Shape(float x0, float y0, float x1, float y1, Rgb colour, const Inside& inside);

    RgbaImage image_;
    float aspect_ = 1.5f;
};

}  // namespace echo::flaggen
