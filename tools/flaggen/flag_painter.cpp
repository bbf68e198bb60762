/*
 * Rasterises flat shapes into an RGBA picture. Each drawing call reduces its figure to a bounding
 * box and an inside test, then passes both, directly or through another shape, to Shape, the one
 * place that writes colour. Shape counts covered sample points and blends the colour over what
 * earlier calls left, so later calls lie on top. One flag unit is the picture's height on both
 * axes.
 */
#include "tools/flaggen/flag_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace echo::flaggen {
namespace {

constexpr int kSamples = 4;  // per pixel side
constexpr float kPi = 3.14159265358979f;

bool InPolygon(float x, float y, const std::vector<Pt>& v) {
    bool inside = false;
    // j trails i and starts at the last point, which gives the closing edge. With no points the
    // loop does not run and the result is false.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // Counts edges crossed by a ray towards larger x; an odd count means inside. Comparing
        // both ends with the same > counts a shared corner once and skips level edges, so the
        // division is never by zero.
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}

// Returns count + 1 borders. A weight list of the wrong length, such as the default empty one,
// means equal stripes. Weights 2, 1, 1 over length 1 give 0, 0.5, 0.75 and the end.
std::vector<float> Edges(std::size_t count, std::initializer_list<float> weights, float length) {
    std::vector<float> w(weights);
    if (w.size() != count) w.assign(count, 1.0f);
    float total = 0.0f;
    for (float x : w) total += x;
    std::vector<float> edges{0.0f};
    for (float x : w) edges.push_back(edges.back() + x / total * length);
    // Summed fractions may round to just under length and lose samples at the border. Overshooting
    // costs nothing, as Shape clips to the picture.
    edges.back() = length + 1.0f;  // the last stripe reaches past the edge
    return edges;
}

}  // namespace

FlagPainter::FlagPainter(int width, int height) {
    image_.width = width;
    image_.height = height;
    // Starts as opaque white. Shape leaves the alpha byte alone, so the picture stays opaque.
    image_.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    aspect_ = static_cast<float>(width) / static_cast<float>(height);
}

void FlagPainter::Shape(float x0, float y0, float x1, float y1, Rgb colour, const Inside& inside) {
    const float scale = static_cast<float>(image_.height);
    // Rounding outwards keeps partly covered border pixels in the loop, and clamping lets shapes
    // hang over the picture's edges.
    const int px0 = std::max(0, static_cast<int>(std::floor(x0 * scale)));
    const int py0 = std::max(0, static_cast<int>(std::floor(y0 * scale)));
    const int px1 = std::min(image_.width, static_cast<int>(std::ceil(x1 * scale)));
    const int py1 = std::min(image_.height, static_cast<int>(std::ceil(y1 * scale)));
    for (int py = py0; py < py1; ++py) {
        for (int px = px0; px < px1; ++px) {
            int hits = 0;
            // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel in each direction.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside((static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / scale,
                                   (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / scale);
            if (hits == 0) continue;
            // Coverage in sixteenths. With 8 hits, red 206 over white 255 becomes 230.5, stored as
            // 231.
            const float k = static_cast<float>(hits) / (kSamples * kSamples);
            std::uint8_t* p = &image_.rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(image_.width) +
                                            static_cast<std::size_t>(px)) *
                                           4];
            const std::uint8_t c[3] = {colour.r, colour.g, colour.b};
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>(std::lround(static_cast<float>(p[i]) * (1.0f - k) + c[i] * k));
        }
    }
}

void FlagPainter::Fill(Rgb colour) {
    Rect(0.0f, 0.0f, aspect_, 1.0f, colour);
}

void FlagPainter::HStripes(std::initializer_list<Rgb> colours, std::initializer_list<float> weights) {
    const std::vector<float> edges = Edges(colours.size(), weights, 1.0f);
    std::size_t k = 0;
    for (Rgb c : colours) {
        Rect(0.0f, edges[k], aspect_, edges[k + 1], c);
        ++k;
    }
}

void FlagPainter::VStripes(std::initializer_list<Rgb> colours, std::initializer_list<float> weights) {
    const std::vector<float> edges = Edges(colours.size(), weights, aspect_);
    std::size_t k = 0;
    for (Rgb c : colours) {
        Rect(edges[k], 0.0f, edges[k + 1], 1.0f, c);
        ++k;
    }
}

void FlagPainter::Rect(float x0, float y0, float x1, float y1, Rgb colour) {
    // Half-open on both axes, so a sample on the border of two touching stripes belongs to just
    // one of them.
    Shape(x0, y0, x1, y1, colour, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void FlagPainter::Disc(Pt c, float r, Rgb colour) {
    Shape(c.x - r, c.y - r, c.x + r, c.y + r, colour,
          [=](float x, float y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < r * r; });
}

void FlagPainter::Ring(Pt c, float inner, float outer, Rgb colour) {
    Shape(c.x - outer, c.y - outer, c.x + outer, c.y + outer, colour, [=](float x, float y) {
        const float d = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
        return d < outer * outer && d >= inner * inner;
    });
}

void FlagPainter::Star(Pt c, float r, Rgb colour, float degrees) {
    std::vector<Pt> points;
    // 0.382 is the inner to outer radius ratio of a regular five-pointed star, which keeps its
    // edges in straight lines.
    const float inner = r * 0.382f;
    for (int k = 0; k < 10; ++k) {
        // y grows downwards, so -90 degrees is up and positive degrees turn clockwise. Points and
        // notches alternate every 36 degrees.
        const float angle = (degrees - 90.0f) * kPi / 180.0f + static_cast<float>(k) * kPi / 5.0f;
        const float radius = k % 2 == 0 ? r : inner;
        points.push_back({c.x + std::cos(angle) * radius, c.y + std::sin(angle) * radius});
    }
    Shape(c.x - r, c.y - r, c.x + r, c.y + r, colour, [points](float x, float y) { return InPolygon(x, y, points); });
}

void FlagPainter::Polygon(std::initializer_list<Pt> list, Rgb colour) {
    const std::vector<Pt> points(list);
    // The box starts inside out, so the first point sets all four sides.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Pt p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Shape(x0, y0, x1, y1, colour, [points](float x, float y) { return InPolygon(x, y, points); });
}

void FlagPainter::Band(Pt a, Pt b, float width, Rgb colour) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Without a length there is no direction, and the next line would divide by zero.
    if (length <= 0.0f) return;
    // The unit normal scaled to half the width; adding and subtracting it at both ends gives the
    // corners in outline order.
    const float nx = -dy / length * width / 2.0f, ny = dx / length * width / 2.0f;
    Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, colour);
}

void FlagPainter::Cross(float cx, float cy, float width, Rgb colour) {
    Rect(0.0f, cy - width / 2.0f, aspect_, cy + width / 2.0f, colour);
    Rect(cx - width / 2.0f, 0.0f, cx + width / 2.0f, 1.0f, colour);
}

void FlagPainter::Crescent(Pt c, float r, Pt c2, float r2, Rgb colour) {
    // The first disc's box is enough, because the second disc only takes samples away.
    Shape(c.x - r, c.y - r, c.x + r, c.y + r, colour, [=](float x, float y) {
        const bool inOuter = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < r * r;
        const bool inCut = (x - c2.x) * (x - c2.x) + (y - c2.y) * (y - c2.y) < r2 * r2;
        return inOuter && !inCut;
    });
}

}  // namespace echo::flaggen
