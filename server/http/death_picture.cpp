/*
 * Presents a level's death map in two ways, as a PNG heat map and as JSON. DeathPicture starts
 * from the level's map picture or a plain field, scales the level's frame in metres to the
 * picture's pixels, and blends one rectangle per cell over it. DeathMapJson writes the same cells
 * as metre positions, together with the run count and the reach list. Both take their data as
 * arguments and share only the cell size.
 */
#include "server/http/death_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/image/png_reader.h"
#include "platform/image/png_writer.h"
#include "platform/json/writer.h"
#include "server/validate/run_check.h"

namespace ghostd {
namespace {

// The map pictures' size (tools/levelshot) when a level has none to draw over.
constexpr int kFieldWidth = 384, kFieldHeight = 256;

// Alpha is set to 255 in each pixel because resize leaves the bytes at 0, which would be fully
// transparent.
echo::RgbaImage Field() {
    echo::RgbaImage image;
    image.width = kFieldWidth;
    image.height = kFieldHeight;
    image.rgba.resize(static_cast<size_t>(kFieldWidth) * kFieldHeight * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 40;
        image.rgba[i + 1] = 60;
        image.rgba[i + 2] = 40;
        image.rgba[i + 3] = 255;
    }
    return image;
}

// Pixels outside the picture are skipped, so callers may pass rectangles that hang over its edges.
// alpha must lie in 0..1 for the mix to stay within a byte: 40 under 255 at 0.55 gives 158.25,
// stored as 158.
void Blend(echo::RgbaImage& image, int x, int y, const uint8_t rgb[3], double alpha) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(p[c] * (1 - alpha) + rgb[c] * alpha));
    p[3] = 255;
}

}  // namespace

echo::Result<std::vector<uint8_t>> DeathPicture(const LevelFacts& level, const DeathMap& deaths,
                                                const std::string& picturesDir) {
    echo::RgbaImage image = Field();
    if (!level.picture.empty() && !picturesDir.empty()) {
        // A picture that cannot be read is no error; the plain field stays in place. The scale
        // below uses the size of whichever image was kept.
        if (auto read = echo::ReadPng(picturesDir + "/" + level.picture); read.ok()) image = std::move(read.value());
    }
    const double spanX = level.mapMax.x - level.mapMin.x, spanZ = level.mapMax.z - level.mapMin.z;
    // A frame without width or depth gives no usable scale, so the background is returned without
    // cells.
    if (spanX <= 0 || spanZ <= 0) return echo::EncodePng(image);
    // Starting at 1 keeps the division for share defined even if no cell has a count above zero.
    int64_t most = 1;
    for (const DeathCell& cell : deaths.cells) most = std::max(most, cell.n);
    const double pxX = image.width / spanX, pxZ = image.height / spanZ;
    for (const DeathCell& cell : deaths.cells) {
        // North is up: the picture's rows run from the frame's north edge down.
        const double x0 = (cell.x * kDeathCellMetres - level.mapMin.x) * pxX;
        // Uses cell.z + 1 because the cell's north edge is its top row. With mapMax.z 128, 2 m
        // cells and 2 pixels per metre, cell z 63 starts at row 0 and cell z 0 at row 252.
        const double y0 = (level.mapMax.z - (cell.z + 1) * kDeathCellMetres) * pxZ;
        const double share = static_cast<double>(cell.n) / static_cast<double>(most);
        // White for a few, magenta for the most: no piece of a course wears these (hazards glow
        // red-orange, water is light blue).
        const uint8_t rgb[3] = {255, static_cast<uint8_t>(std::lround(230 * (1 - share))), 255};
        // Ranges from just above 0.55 to 0.95, so the map still shows faintly through the busiest
        // cell. A cell with 1 death where the most is 4 has share 0.25, green 173 and alpha 0.65.
        const double alpha = 0.55 + 0.4 * share;
        const int left = static_cast<int>(std::floor(x0)), top = static_cast<int>(std::floor(y0));
        // Rounding the near edges down and the far edges up gives even a cell smaller than a pixel
        // at least one pixel. Neighbouring cells can therefore share a border pixel, which is then
        // blended twice.
        const int right = static_cast<int>(std::ceil(x0 + kDeathCellMetres * pxX));
        const int bottom = static_cast<int>(std::ceil(y0 + kDeathCellMetres * pxZ));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) Blend(image, x, y, rgb, alpha);
        }
    }
    return echo::EncodePng(image);
}

std::string DeathMapJson(const DeathMap& deaths) {
    echo::json::Writer w;
    w.Char('{');
    w.Key("cell", true);
    // The JSON uses the cell size as whole metres while the picture uses it uncast, so a
    // fractional size would make the two disagree.
    w.Int(static_cast<int64_t>(kDeathCellMetres));
    w.Key("cells", false);
    w.Char('[');
    for (size_t i = 0; i < deaths.cells.size(); ++i) {
        if (i) w.Char(',');
        w.Char('{');
        w.Key("x", true);
        // Widened before multiplying, so the product is not limited to int. Indices may be
        // negative: x -3 with 2 m cells becomes -6.
        w.Int(static_cast<int64_t>(deaths.cells[i].x) * static_cast<int64_t>(kDeathCellMetres));
        w.Key("z", false);
        w.Int(static_cast<int64_t>(deaths.cells[i].z) * static_cast<int64_t>(kDeathCellMetres));
        w.Key("n", false);
        w.Int(deaths.cells[i].n);
        w.Char('}');
    }
    w.Char(']');
    w.Key("runs", false);
    w.Int(deaths.runs);
    w.Key("reach", false);
    w.Char('[');
    for (size_t i = 0; i < deaths.reach.size(); ++i) {
        if (i) w.Char(',');
        w.Char('{');
        w.Key("m", true);
        // The stored value counts steps of ten metres, so 3 is written as 30.
        w.Int(static_cast<int64_t>(deaths.reach[i].first) * 10);
        w.Key("n", false);
        w.Int(deaths.reach[i].second);
        w.Char('}');
    }
    w.Char(']');
    w.Char('}');
    return w.Take();
}

}  // namespace ghostd
