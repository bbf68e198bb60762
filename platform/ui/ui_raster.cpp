/*
 * Draws a UI draw list into a byte image in software. Each batch's indices are read in threes, and
 * each triangle is filled by testing the pixels of its clipped bounding box. A pixel inside mixes
 * the corners' colours and texture coordinates, multiplies by a bilinear texture sample and blends
 * over what is already there. The order of batches and triangles therefore decides what ends up on
 * top.
 */
#include "platform/ui/ui_raster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace echo {

namespace {

// Channels run from 0 to 1 and colour is not multiplied by alpha.
struct Texel {
    float r, g, b, a;
};

// Without a usable texture the sample is opaque white, so the vertex colour shows unchanged. Texel
// centres sit at half positions, hence the 0.5 shift: with width 4, u = 0.5 gives x = 1.5, an even
// mix of texels 1 and 2.
Texel Sample(const UiTexture* texture, float u, float v) {
    if (!texture || texture->width <= 0 || texture->rgba.empty()) return {1, 1, 1, 1};
    // Bilinear, clamped, like the renderer's sampler.
    const float x =
        std::clamp(u * static_cast<float>(texture->width) - 0.5f, 0.0f, static_cast<float>(texture->width - 1));
    const float y =
        std::clamp(v * static_cast<float>(texture->height) - 0.5f, 0.0f, static_cast<float>(texture->height - 1));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    // On the last column or row the neighbour is the texel itself, which keeps the reads inside
    // the image.
    const int x1 = std::min(x0 + 1, texture->width - 1), y1 = std::min(y0 + 1, texture->height - 1);
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int tx, int ty, int c) {
        return static_cast<float>(
                   texture->rgba[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(texture->width) +
                                  static_cast<std::size_t>(tx)) *
                                     4 +
                                 static_cast<std::size_t>(c)]) /
               255.0f;
    };
    Texel t{};
    float* out[] = {&t.r, &t.g, &t.b, &t.a};
    for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * fx;
        const float bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * fx;
        *out[c] = top + (bottom - top) * fy;
    }
    return t;
}

void Triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiBatch& batch, UiImage& target) {
    // Twice the signed area. The weights are divided by it, so the signs cancel and both windings
    // are filled.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Written as a negated comparison so that a NaN area is rejected along with slivers too thin
    // to divide by.
    if (!(std::fabs(area) >= 1e-8f) || !std::isfinite(a.x + a.y + b.x + b.y + c.x + c.y)) return;
    // Clamped as floats first: a far-off corner must not overflow the int conversion.
    const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
    int minX = static_cast<int>(std::clamp(std::floor(std::min({a.x, b.x, c.x})), 0.0f, w));
    int maxX = static_cast<int>(std::clamp(std::ceil(std::max({a.x, b.x, c.x})), 0.0f, w));
    int minY = static_cast<int>(std::clamp(std::floor(std::min({a.y, b.y, c.y})), 0.0f, h));
    int maxY = static_cast<int>(std::clamp(std::ceil(std::max({a.y, b.y, c.y})), 0.0f, h));
    // The limits are inclusive from here on. A triangle wholly right of the image has minX = width
    // and maxX = width - 1, so the loop does not run.
    maxX = std::min(maxX, target.width - 1);
    maxY = std::min(maxY, target.height - 1);
    // A negative clipW means no clipping. Otherwise clipX 10 with clipW 5 keeps columns 10 to 14,
    // and a width of 0 leaves nothing to draw.
    if (batch.clipW >= 0) {
        minX = std::max(minX, batch.clipX);
        minY = std::max(minY, batch.clipY);
        maxX = std::min(maxX, batch.clipX + batch.clipW - 1);
        maxY = std::min(maxY, batch.clipY + batch.clipH - 1);
    }
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            // Sampling a hair off the pixel centre puts a centre that lies on an edge shared by two
            // triangles (a quad's diagonal) inside exactly one of them.
            const float px = static_cast<float>(x) + 0.5f + 1.3e-4f, py = static_cast<float>(y) + 0.5f + 0.7e-4f;
            // Each weight is the share of the area opposite its corner: w0 belongs to a, w1 to b,
            // and w2 is the remainder, so they sum to 1. A negative weight means the point lies
            // outside.
            const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
            const float u = a.u * w0 + b.u * w1 + c.u * w2;
            const float v = a.v * w0 + b.v * w1 + c.v * w2;
            const Texel t = Sample(batch.texture, u, v);
            // Interpolates one vertex channel and scales it from 0..255 to 0..1, to match the
            // texel.
            auto mix = [&](std::uint8_t ca, std::uint8_t cb, std::uint8_t cc) {
                return (static_cast<float>(ca) * w0 + static_cast<float>(cb) * w1 + static_cast<float>(cc) * w2) /
                       255.0f;
            };
            const float sr = t.r * mix(a.r, b.r, c.r), sg = t.g * mix(a.g, b.g, c.g), sb = t.b * mix(a.b, b.b, c.b);
            const float sa = t.a * mix(a.a, b.a, c.a);
            std::uint8_t* d = &target.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) +
                                            static_cast<std::size_t>(x)) *
                                           4];
            // Source over destination with straight alpha: white at alpha 0.5 over a black channel
            // gives 0.5 * 255 = 127.5, stored as 128.
            auto blend = [&](std::uint8_t dst, float src) {
                return static_cast<std::uint8_t>(std::lround(
                    std::clamp(src * sa + static_cast<float>(dst) / 255.0f * (1.0f - sa), 0.0f, 1.0f) * 255.0f));
            };
            d[0] = blend(d[0], sr);
            d[1] = blend(d[1], sg);
            d[2] = blend(d[2], sb);
            // Alpha adds coverage and is not weighted by itself as the colours are, so an opaque
            // target stays opaque: sa + 1 * (1 - sa) = 1.
            d[3] = static_cast<std::uint8_t>(
                std::lround(std::clamp(sa + static_cast<float>(d[3]) / 255.0f * (1.0f - sa), 0.0f, 1.0f) * 255.0f));
        }
    }
}

}  // namespace

// The background is used only when the size does not match. A target that already fits keeps its
// pixels, so several lists can be layered by repeated calls.
void RasterizeUiDrawList(const UiDrawList& list, UiImage& target, std::uint32_t background) {
    if (target.width != list.width || target.height != list.height ||
        target.rgba.size() !=
            static_cast<std::size_t>(list.width) * static_cast<std::size_t>(std::max(list.height, 0)) * 4) {
        target.width = std::max(list.width, 0);
        target.height = std::max(list.height, 0);
        target.rgba.assign(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4, 0);
        for (std::size_t k = 0; k < target.rgba.size(); k += 4) {
            // The colour is packed with red in the top byte: 0x303848ff gives red 0x30, green
            // 0x38, blue 0x48 and alpha 0xff.
            target.rgba[k + 0] = static_cast<std::uint8_t>(background >> 24);
            target.rgba[k + 1] = static_cast<std::uint8_t>(background >> 16);
            target.rgba[k + 2] = static_cast<std::uint8_t>(background >> 8);
            target.rgba[k + 3] = static_cast<std::uint8_t>(background);
        }
    }
    for (const UiBatch& batch : list.batches) {
        const std::uint32_t end = std::min<std::uint32_t>(batch.firstIndex + batch.indexCount,
                                                          static_cast<std::uint32_t>(list.indices.size()));
        // Leftover indices that do not fill a triple are ignored: a batch of 7 draws two
        // triangles.
        for (std::uint32_t k = batch.firstIndex; k + 3 <= end; k += 3) {
            const std::uint32_t ia = list.indices[k], ib = list.indices[k + 1], ic = list.indices[k + 2];
            // An index past the vertices drops just this triangle.
            if (ia >= list.vertices.size() || ib >= list.vertices.size() || ic >= list.vertices.size()) continue;
            Triangle(list.vertices[ia], list.vertices[ib], list.vertices[ic], batch, target);
        }
    }
}

}  // namespace echo
