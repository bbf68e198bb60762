/*
 * Paints the UI's built-in pictures and flags into one texture and hands text code room below
 * them. Each picture is a function from a point of the unit square to a colour, mostly built from
 * signed distances, which Paint samples into a block of texels. Sprite paints the fixed pictures
 * on its first call, looks the name up and otherwise falls through to the flags, which get their
 * cells as names turn up. The glyph area is filled shelf by shelf through AllocateGlyph and
 * WriteAlpha. Painting, growth and clearing raise the texture's version, and texture coordinates
 * depend on the current height, so they go stale when the atlas grows.
 */
#include "platform/ui/ui_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace echo {

namespace {

// The picture area is a grid of 1024 / 128 = 8 cells per row; its three rows hold exactly the 24
// entries of kPictures.
constexpr int kCell = 128;
constexpr int kFlagW = 64, kFlagH = 48;
constexpr int kFlagTop = 3 * kCell;  // three rows of 128 px pictures above
// 1024 / 64 = 16 flags per row, so the four rows give 64 flag cells.
constexpr int kFlagsPerRow = UiAtlas::kSize / kFlagW;
constexpr int kFlagRows = 4;
// 384 + 4 * 48 = 576: the first texel row that glyphs may use. ClearGlyphs wipes from here down,
// so pictures and flags must stay above it.
constexpr int kGlyphTop = kFlagTop + kFlagRows * kFlagH;

using glm::vec2;
using glm::vec4;
// A picture: straight RGBA at a point of the unit square (y down); alpha 0 outside.
using Shader = std::function<vec4(vec2)>;

constexpr float kPi = 3.14159265358979f;

float RoundBox(vec2 p, vec2 half, float r) {
    const vec2 q = glm::abs(p) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Distance to the nearest point of the line from a to b. The clamp keeps that point between the
// ends, which makes strokes round-ended once a thickness is subtracted. a and b must differ, or
// the division is by zero.
float Segment(vec2 p, vec2 a, vec2 b) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h);
}

// Signed distance to a closed polygon (negative inside).
float Polygon(vec2 p, const vec2* v, int n) {
    // Squared distances are compared and one root is taken at the end, which gives the same
    // minimum for less work.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i by one and starts at the last vertex, so the closing edge is covered too.
    // Consecutive vertices must differ, because dot(e, e) is a divisor.
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const vec2 e = v[j] - v[i];
        const vec2 w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Each edge crossed by a horizontal ray from p flips the sign, so an odd number of
        // crossings means inside. Upward and downward edges are both handled, so the vertices may
        // run in either direction.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Ten vertices, 36 degrees apart, alternate between tips and notches. y points down, so the start
// at -90 degrees puts the first tip at the top: centre y 0.53 with outer 0.47 gives 0.06.
std::array<vec2, 10> StarPoints(vec2 centre, float outer, float inner) {
    std::array<vec2, 10> points{};
    for (int k = 0; k < 10; ++k) {
        const float angle = -kPi / 2.0f + static_cast<float>(k) * kPi / 5.0f;
        const float r = (k % 2 == 0) ? outer : inner;
        points[static_cast<std::size_t>(k)] = centre + vec2(std::cos(angle), std::sin(angle)) * r;
    }
    return points;
}

// The edge is hard here; the soft edge comes from Paint averaging several samples.
vec4 Solid(float d, vec4 colour) {
    return d <= 0.0f ? colour : vec4(0.0f);
}

// Fill with a darker rim of width rim inside the edge.
vec4 Rimmed(float d, vec4 fill, vec4 rimColour, float rim) {
    // The distance runs from negative inside to 0 at the edge, so with rim 0.03 a point at -0.01
    // gets the rim colour and one at -0.05 the fill.
    if (d > 0.0f) return vec4(0.0f);
    return d > -rim ? rimColour : fill;
}

const vec4 kWhite(1.0f);

Shader StarShader(vec4 fill, vec4 rim, vec4 shine) {
    // Captured by value, since the returned shader outlives the arguments.
    return [=](vec2 p) {
        const auto points = StarPoints(vec2(0.5f, 0.53f), 0.47f, 0.2f);
        const float d = Polygon(p, points.data(), 10);
        vec4 c = Rimmed(d, fill, rim, 0.045f);
        // A soft highlight in the upper half reads as a raised, shiny star.
        if (d <= -0.045f && p.y < 0.5f && p.x < 0.55f) c = glm::mix(c, shine, 0.35f);
        return c;
    };
}

// Implicit heart curve, zero or below inside. Its value is no distance, so Rimmed can't be used
// with it; a larger scale shrinks the heart instead. y is flipped because the curve's lobes point
// up while picture rows run down.
float HeartField(vec2 p, float scale) {
    const float x = (p.x - 0.5f) * 2.5f * scale;
    const float y = (0.56f - p.y) * 2.5f * scale + (scale - 1.0f) * 0.15f;
    const float a = x * x + y * y - 1.0f;
    return a * a * a - x * x * y * y * y;
}

vec4 HeartShader(vec2 p) {
    if (HeartField(p, 1.0f) > 0.0f) return vec4(0.0f);
    // The heart at scale 1.13 is slightly smaller, so the band between the two outlines becomes
    // the dark rim.
    vec4 c = HeartField(p, 1.13f) <= 0.0f ? vec4(0.96f, 0.26f, 0.36f, 1.0f) : vec4(0.72f, 0.1f, 0.2f, 1.0f);
    // The glossy spot comes after the outside test, so it can't spill past the outline.
    if (glm::length(p - vec2(0.34f, 0.3f)) < 0.08f) c = glm::mix(c, kWhite, 0.55f);
    return c;
}

vec4 KeyShader(vec2 p) {
    const vec4 gold(1.0f, 0.8f, 0.2f, 1.0f), dark(0.78f, 0.52f, 0.06f, 1.0f);
    const float ringOuter = glm::length(p - vec2(0.3f, 0.5f)) - 0.21f;
    const float ringHole = 0.085f - glm::length(p - vec2(0.3f, 0.5f));
    // max cuts the hole out of the disc: at radius 0.05 the hole term is 0.085 - 0.05 = 0.035,
    // above 0 and so empty. The shaft starts at x = 0.4, right of the hole's edge at 0.385, and
    // leaves the hole open.
    const float ring = std::max(ringOuter, ringHole);
    const float shaft = RoundBox(p - vec2(0.66f, 0.5f), vec2(0.26f, 0.055f), 0.02f);
    const float tooth1 = RoundBox(p - vec2(0.76f, 0.6f), vec2(0.035f, 0.08f), 0.01f);
    const float tooth2 = RoundBox(p - vec2(0.87f, 0.62f), vec2(0.035f, 0.1f), 0.01f);
    // min joins the parts before the rim is drawn, so the rim follows the outline of the whole key
    // and not each part.
    const float d = std::min({ring, shaft, tooth1, tooth2});
    return Rimmed(d, gold, dark, 0.03f);
}

vec4 CheckpointShader(vec2 p) {
    const float pole = RoundBox(p - vec2(0.27f, 0.52f), vec2(0.035f, 0.4f), 0.02f);
    // The pole is tested first and so lies over the cloth where they overlap.
    if (pole <= 0.0f) return vec4(0.95f, 0.95f, 0.95f, 1.0f);
    const vec2 cloth[] = {{0.3f, 0.14f}, {0.84f, 0.3f}, {0.3f, 0.48f}};
    const float d = Polygon(p, cloth, 3);
    return Rimmed(d, vec4(0.25f, 0.85f, 0.45f, 1.0f), vec4(0.1f, 0.6f, 0.3f, 1.0f), 0.03f);
}

Shader Triangle(vec2 a, vec2 b, vec2 c) {
    return [=](vec2 p) {
        // The corners are copied into the lambda and put in an array there, because Polygon wants
        // a pointer that is valid during the call.
        const vec2 v[] = {a, b, c};
        // Rounded a little so the arrows look soft, like the panels.
        return Solid(Polygon(p, v, 3) - 0.035f, kWhite);
    };
}

vec4 JumpShader(vec2 p) {
    const vec2 head[] = {{0.5f, 0.12f}, {0.82f, 0.46f}, {0.18f, 0.46f}};
    // Subtracting 0.02 from the head's distance grows it outward and rounds its corners. The shaft
    // starts at y = 0.44, above the head's lower edge, so the two join without a gap.
    const float d = std::min({Polygon(p, head, 3) - 0.02f, RoundBox(p - vec2(0.5f, 0.58f), vec2(0.09f, 0.14f), 0.02f),
                              RoundBox(p - vec2(0.5f, 0.86f), vec2(0.32f, 0.04f), 0.04f)});
    return Solid(d, kWhite);
}

vec4 RunShader(vec2 p) {
    const vec2 a[] = {{0.14f, 0.22f}, {0.5f, 0.5f}, {0.14f, 0.78f}};
    const vec2 b[] = {{0.5f, 0.22f}, {0.86f, 0.5f}, {0.5f, 0.78f}};
    return Solid(std::min(Polygon(p, a, 3), Polygon(p, b, 3)) - 0.025f, kWhite);
}

vec4 CheckShader(vec2 p) {
    // Both strokes share the point (0.42, 0.74), so their round ends form a smooth elbow. The
    // 0.075 below is half the stroke's thickness.
    const float d = std::min(Segment(p, {0.2f, 0.52f}, {0.42f, 0.74f}), Segment(p, {0.42f, 0.74f}, {0.82f, 0.28f}));
    return Solid(d - 0.075f, kWhite);
}

vec4 LockShader(vec2 p) {
    const vec4 gold(1.0f, 0.82f, 0.3f, 1.0f), dark(0.72f, 0.5f, 0.1f, 1.0f);
    const float body = RoundBox(p - vec2(0.5f, 0.64f), vec2(0.3f, 0.24f), 0.07f);
    const float r = glm::length(p - vec2(0.5f, 0.4f));
    // The upper part is an arch, a ring of radius 0.19 and half-thickness 0.055. Below it, abs
    // mirrors one box into two straight legs at the same distance from the middle.
    const float shackle = p.y < 0.42f
                              ? std::abs(r - 0.19f) - 0.055f
                              : RoundBox(vec2(std::abs(p.x - 0.5f) - 0.19f, p.y - 0.47f), vec2(0.055f, 0.06f), 0.0f);
    // The body is decided first, which hides the lower ends of the legs behind it.
    if (body <= 0.0f) {
        const float hole = std::min(glm::length(p - vec2(0.5f, 0.6f)) - 0.055f,
                                    RoundBox(p - vec2(0.5f, 0.7f), vec2(0.025f, 0.07f), 0.02f));
        if (hole <= 0.0f) return dark;
        return Rimmed(body, gold, dark, 0.035f);
    }
    return Solid(shackle, vec4(0.85f, 0.87f, 0.9f, 1.0f));
}

vec4 GearShader(vec2 p) {
    const vec2 d = p - vec2(0.5f);
    const float r = glm::length(d), angle = std::atan2(d.y, d.x);
    // Eight teeth: the outline swings between the rim and the tips.
    const float teeth = std::clamp(std::cos(angle * 8.0f) * 3.0f, -1.0f, 1.0f) * 0.5f + 0.5f;
    // The tripled, clamped cosine gives teeth with flat tops and steep sides: at angle 0 the
    // radius is 0.43, at 22.5 degrees it is 0.33.
    const float outer = 0.33f + 0.1f * teeth;
    if (r > outer || r < 0.14f) return vec4(0.0f);
    return kWhite;
}

vec4 SpeakerShader(vec2 p) {
    const vec2 cone[] = {{0.14f, 0.38f}, {0.3f, 0.38f}, {0.52f, 0.18f}, {0.52f, 0.82f}, {0.3f, 0.62f}, {0.14f, 0.62f}};
    float d = Polygon(p, cone, 6) - 0.02f;
    const vec2 c = p - vec2(0.5f, 0.5f);
    const float r = glm::length(c);
    // The sound waves are two whole rings, cut to a wedge opening to the right; without this test
    // they would circle the cone.
    if (c.x > 0.08f && std::abs(c.y) < c.x * 1.3f) {
        d = std::min(d, std::abs(r - 0.2f) - 0.04f);
        d = std::min(d, std::abs(r - 0.34f) - 0.04f);
    }
    return Solid(d, kWhite);
}

vec4 MusicShader(vec2 p) {
    // Stretching y by 1.25 before measuring makes the note heads ellipses, 0.11 wide and 0.088
    // high from the centre. The result is no exact distance, but Solid needs just its sign.
    const float heads = std::min(glm::length((p - vec2(0.3f, 0.74f)) * vec2(1.0f, 1.25f)) - 0.11f,
                                 glm::length((p - vec2(0.7f, 0.66f)) * vec2(1.0f, 1.25f)) - 0.11f);
    const float stems = std::min(RoundBox(p - vec2(0.39f, 0.46f), vec2(0.035f, 0.28f), 0.0f),
                                 RoundBox(p - vec2(0.79f, 0.38f), vec2(0.035f, 0.28f), 0.0f));
    const vec2 beam[] = {{0.355f, 0.14f}, {0.825f, 0.06f}, {0.825f, 0.2f}, {0.355f, 0.28f}};
    return Solid(std::min({heads, stems, Polygon(p, beam, 4)}), kWhite);
}

vec4 TrashShader(vec2 p) {
    const vec2 can[] = {{0.24f, 0.32f}, {0.76f, 0.32f}, {0.7f, 0.88f}, {0.3f, 0.88f}};
    float d = Polygon(p, can, 4) - 0.02f;
    // The slits return clear at once, because the joins below can add area but not take it away.
    for (float x : {0.4f, 0.5f, 0.6f})
        if (RoundBox(p - vec2(x, 0.6f), vec2(0.018f, 0.18f), 0.01f) <= 0.0f) return vec4(0.0f);
    d = std::min({d, RoundBox(p - vec2(0.5f, 0.22f), vec2(0.32f, 0.04f), 0.02f),
                  RoundBox(p - vec2(0.5f, 0.14f), vec2(0.1f, 0.05f), 0.03f)});
    return Solid(d, kWhite);
}

vec4 CloseShader(vec2 p) {
    const float d = std::min(Segment(p, {0.27f, 0.27f}, {0.73f, 0.73f}), Segment(p, {0.73f, 0.27f}, {0.27f, 0.73f}));
    return Solid(d - 0.07f, kWhite);
}

vec4 EmptyFlagShader(vec2 p) {
    // A plain white flag on a pole: the player has not picked one yet.
    const float pole = RoundBox(p - vec2(0.22f, 0.52f), vec2(0.03f, 0.38f), 0.02f);
    if (pole <= 0.0f) return vec4(0.75f, 0.78f, 0.84f, 1.0f);
    // The shift depends on x alone, so the cloth's upper and lower edges ripple together. It is 0
    // at x = 0.25, the cloth's left edge, which keeps the cloth in place at the pole.
    const float wave = 0.04f * std::sin((p.x - 0.25f) * 9.0f);
    const float cloth = RoundBox(vec2(p.x, p.y + wave) - vec2(0.53f, 0.36f), vec2(0.28f, 0.2f), 0.03f);
    return Rimmed(cloth, vec4(0.96f, 0.97f, 1.0f, 1.0f), vec4(0.7f, 0.74f, 0.82f, 1.0f), 0.025f);
}

// A stable colour per flag code (FNV-1a hash into a hue).
vec4 HashColour(std::string_view code, unsigned salt) {
    // The salt changes the starting value, so one code can give two different hues. Unsigned
    // arithmetic wraps by definition.
    std::uint32_t h = 2166136261u ^ salt;
    // Through unsigned char, because plain char may be signed, and bytes above 127 would then hash
    // differently between platforms.
    for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Whole degrees over 60 give a hue from 0 to just under 6. For 90 the hue is 1.5 and x is 0.5,
    // so case 1 gives (0.5, 1, 0), which the final mix softens to (0.425, 0.8, 0.0625).
    const float hue = static_cast<float>(h % 360u) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    vec4 c(0.0f, 0.0f, 0.0f, 1.0f);
    switch (static_cast<int>(hue)) {
        case 0:
            c = {1, x, 0, 1};
            break;
        case 1:
            c = {x, 1, 0, 1};
            break;
        case 2:
            c = {0, 1, x, 1};
            break;
        case 3:
            c = {0, x, 1, 1};
            break;
        case 4:
            c = {x, 0, 1, 1};
            break;
        default:
            c = {1, 0, x, 1};
            break;
    }
    return glm::mix(c, vec4(0.2f, 0.2f, 0.25f, 1.0f), 0.25f);
}

}  // namespace

UiAtlas& UiAtlas::Shared() {
    static UiAtlas atlas;
    return atlas;
}

// Only clears the texture; the pictures wait for EnsurePictures. The shelf must start at
// kGlyphTop, since its default of 0 would put glyphs over the pictures.
UiAtlas::UiAtlas() {
    texture_.id = 0x5549'4154'4c41'5301ull;  // stable, distinct from anything the renderer makes
    texture_.version = 1;
    texture_.width = kSize;
    texture_.height = kSize;
    texture_.rgba.assign(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    shelfY_ = kGlyphTop;
}

namespace {

// Rasterises shader into the w×h block at (x0, y0). The shader is sampled at every texel corner;
// a texel whose four corners agree takes their mean, and only texels on an edge (corners that
// differ) pay for 3×3 samples. Start-up draws every picture, so this keeps it to a few ms.
void Paint(UiTexture& tex, int x0, int y0, int w, int h, const Shader& shader) {
    constexpr int kSamples = 3;
    // One and a half steps of an 8-bit channel: corners closer than this count as the same colour,
    // so gentle gradients skip the extra samples. A detail that misses all four corners of a texel
    // is missed too.
    constexpr float kSameColour = 1.5f / 255.0f;
    // Averaging needs colour weighted by alpha, or clear samples, which are black, would darken
    // the edges. With 3 of 9 samples white the sum is 1/3 in every channel, and dividing by alpha
    // below restores pure white at alpha 85.
    auto premultiplied = [](const vec4& c) { return vec4(glm::vec3(c) * c.a, c.a); };
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    // One more column and row than texels, so neighbouring texels share corner samples. For a 128
    // px picture that is 129 * 129 shader calls instead of four per texel.
    std::vector<vec4> corners(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1));
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            corners[static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) + static_cast<std::size_t>(x)] =
                premultiplied(shader(vec2(static_cast<float>(x) / fw, static_cast<float>(y) / fh)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t row =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) + static_cast<std::size_t>(x);
            const vec4 c00 = corners[row], c10 = corners[row + 1];
            const vec4 c01 = corners[row + static_cast<std::size_t>(w + 1)],
                       c11 = corners[row + static_cast<std::size_t>(w + 2)];
            const vec4 lo = glm::min(glm::min(c00, c10), glm::min(c01, c11));
            const vec4 hi = glm::max(glm::max(c00, c10), glm::max(c01, c11));
            vec4 sum(0.0f);
            const vec4 spread = hi - lo;
            if (std::max(std::max(spread.r, spread.g), std::max(spread.b, spread.a)) <= kSameColour) {
                sum = (c00 + c10 + c01 + c11) * 0.25f;
            } else {
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Samples sit at 1/6, 1/2 and 5/6 of the texel in each direction.
                        const vec2 p((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / fw,
                                     (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / fh);
                        sum += premultiplied(shader(p));
                    }
                }
                sum /= static_cast<float>(kSamples * kSamples);
            }
            // The row stride is the atlas width, not w. Nothing checks bounds here, so the
            // caller's block must lie inside the texture, and the caller also raises the version.
            std::uint8_t* px =
                &tex.rgba[(static_cast<std::size_t>(y0 + y) * UiAtlas::kSize + static_cast<std::size_t>(x0 + x)) * 4];
            const float a = sum.a;
            // A fully clear texel has no colour to recover; it is stored as white, which avoids
            // dividing by zero.
            const glm::vec3 rgb = a > 0.0f ? glm::vec3(sum) / a : glm::vec3(1.0f);
            px[0] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb.r, 0.0f, 1.0f) * 255.0f));
            px[1] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb.g, 0.0f, 1.0f) * 255.0f));
            px[2] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb.b, 0.0f, 1.0f) * 255.0f));
            px[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
        }
    }
}

// Picture cells, left to right, top row then second row.
struct PictureDef {
    const char* name;
    float border;
    bool pill;
};
// The position in this table is the cell: "lock" is entry 16, so column 0 of row 2. Two positions
// are fixed by other code: WhiteUv reads cell (0, 0) and "pill" uses the circle in cell (2, 0).
// The panel's border of 40 texels covers its corner radius of 38.5 plus the inset of 1.5.
constexpr PictureDef kPictures[] = {
    {"white", 0, false},       {"panel", 40, false},      {"circle", 0, false},     {"ring", 0, false},
    {"star_gold", 0, false},   {"star_silver", 0, false}, {"heart", 0, false},      {"key", 0, false},
    {"checkpoint", 0, false},  {"arrow_up", 0, false},    {"arrow_down", 0, false}, {"arrow_left", 0, false},
    {"arrow_right", 0, false}, {"icon_jump", 0, false},   {"icon_run", 0, false},   {"check", 0, false},
    {"lock", 0, false},        {"gear", 0, false},        {"speaker", 0, false},    {"music", 0, false},
    {"trash", 0, false},       {"play", 0, false},        {"close", 0, false},      {"flag_empty", 0, false},
};

}  // namespace

void UiAtlas::EnsurePictures() {
    if (pictures_) return;
    pictures_ = true;
    // Must be in the same order as kPictures, since the two are matched by index.
    const Shader shaders[] = {
        [](vec2) { return kWhite; },
        // Inset by a texel and a half so stretched edges keep their soft edge.
        [](vec2 p) { return Solid(RoundBox(p - vec2(0.5f), vec2(0.5f - 1.5f / kCell), 38.5f / kCell), kWhite); },
        [](vec2 p) { return Solid(glm::length(p - vec2(0.5f)) - (0.5f - 1.5f / kCell), kWhite); },
        [](vec2 p) {
            const float r = glm::length(p - vec2(0.5f));
            // Keeps the band between radii 0.37 and 0.49: the larger of the two terms is above 0
            // on either side of it.
            return Solid(std::max(r - 0.49f, 0.37f - r), kWhite);
        },
        StarShader({1.0f, 0.82f, 0.18f, 1.0f}, {0.86f, 0.55f, 0.05f, 1.0f}, kWhite),
        StarShader({0.66f, 0.7f, 0.76f, 1.0f}, {0.45f, 0.48f, 0.55f, 1.0f}, kWhite),
        HeartShader,
        KeyShader,
        CheckpointShader,
        Triangle({0.5f, 0.2f}, {0.84f, 0.72f}, {0.16f, 0.72f}),
        Triangle({0.5f, 0.8f}, {0.16f, 0.28f}, {0.84f, 0.28f}),
        Triangle({0.2f, 0.5f}, {0.72f, 0.16f}, {0.72f, 0.84f}),
        Triangle({0.8f, 0.5f}, {0.28f, 0.84f}, {0.28f, 0.16f}),
        JumpShader,
        RunShader,
        CheckShader,
        LockShader,
        GearShader,
        SpeakerShader,
        MusicShader,
        TrashShader,
        Triangle({0.32f, 0.2f}, {0.84f, 0.5f}, {0.32f, 0.8f}),
        CloseShader,
        EmptyFlagShader,
    };
    // Catches a missing entry but not a swapped one. A 25th picture would pass this check and land
    // in row 3, on top of the first flags, unless kFlagTop moves down too.
    static_assert(std::size(shaders) == std::size(kPictures));
    for (std::size_t k = 0; k < std::size(shaders); ++k) {
        const int cx = static_cast<int>(k % 8), cy = static_cast<int>(k / 8);
        Paint(texture_, cx * kCell, cy * kCell, kCell, kCell, shaders[k]);
    }
    ++texture_.version;
}

// The result holds for the current Height(); after the atlas grows, callers must ask again.
UiSprite UiAtlas::Cell(int cellX, int cellY, float border, bool pill) const {
    UiSprite s;
    const vec2 inv(1.0f / static_cast<float>(kSize), 1.0f / static_cast<float>(Height()));
    // Half a texel in from the cell's edge, so filtering never reads the neighbouring picture.
    s.uvMin = (vec2(static_cast<float>(cellX * kCell), static_cast<float>(cellY * kCell)) + vec2(0.5f)) * inv;
    // Spans 127 texels from centre to centre, which ends half a texel before the far edge: cell
    // (1, 0) runs from 128.5 to 255.5 in u.
    s.uvMax = s.uvMin + vec2(static_cast<float>(kCell) - 1.0f) * inv;
    s.size = vec2(static_cast<float>(kCell));
    s.border = border;
    s.pill = pill;
    return s;
}

// The middle of the white cell, far from its edges. This does not paint the pictures itself, so
// the texel is white once a Sprite call has done so.
glm::vec2 UiAtlas::WhiteUv() const {
    return vec2(static_cast<float>(kCell) * 0.5f / static_cast<float>(kSize),
                static_cast<float>(kCell) * 0.5f / static_cast<float>(Height()));
}

UiSprite UiAtlas::Sprite(std::string_view name) {
    EnsurePictures();
    // A pill is the circle with a border of half its width, so each quarter of the circle serves
    // as one corner.
    if (name == "pill") return Cell(2, 0, kCell / 2.0f, true);
    for (std::size_t k = 0; k < std::size(kPictures); ++k) {
        if (name == kPictures[k].name)
            return Cell(static_cast<int>(k % 8), static_cast<int>(k / 8), kPictures[k].border, kPictures[k].pill);
    }
    // The six characters of the prefix are dropped, so "Flags/tr" and "tr" share one cell.
    if (name.starts_with("Flags/")) return Flag(name.substr(6));
    // Any other name is a flag picture by its bare name ("tr", as the flag list gives them).
    return Flag(name);
}

// Finds the cell of code, or hands out the next one. A new cell is taken at once but not painted:
// when known comes back false, the caller has to draw into it.
int UiAtlas::FlagSlot(std::string_view code, bool& known) {
    for (const auto& [name, slot] : flags_) {
        if (name == code) {
            known = true;
            return slot;
        }
    }
    known = false;
    // Past the last cell every further name shares it (the game ships far fewer flags).
    const int slot = flagCount_ < kFlagsPerRow * kFlagRows ? flagCount_++ : kFlagsPerRow * kFlagRows - 1;
    if (flags_.size() < static_cast<std::size_t>(kFlagsPerRow * kFlagRows))
        flags_.emplace_back(std::string(code), slot);
    return slot;
}

UiSprite UiAtlas::FlagSprite(int slot) const {
    // Slot 17 is column 1 of row 1, so its corner is x = 64, y = 384 + 48 = 432.
    const int x0 = (slot % kFlagsPerRow) * kFlagW, y0 = kFlagTop + (slot / kFlagsPerRow) * kFlagH;
    UiSprite s;
    const vec2 inv(1.0f / static_cast<float>(kSize), 1.0f / static_cast<float>(Height()));
    s.uvMin = (vec2(static_cast<float>(x0), static_cast<float>(y0)) + vec2(0.5f)) * inv;
    s.uvMax = s.uvMin + vec2(static_cast<float>(kFlagW) - 1.0f, static_cast<float>(kFlagH) - 1.0f) * inv;
    s.size = vec2(static_cast<float>(kFlagW), static_cast<float>(kFlagH));
    return s;
}

UiSprite UiAtlas::Flag(std::string_view code) {
    bool known = false;
    const int slot = FlagSlot(code, known);
    // A name that has its cell is left alone, which keeps a picture from SetFlagPicture from being
    // painted over by the placeholder.
    if (known) return FlagSprite(slot);
    const int x0 = (slot % kFlagsPerRow) * kFlagW, y0 = kFlagTop + (slot / kFlagsPerRow) * kFlagH;
    // Hashed once here rather than in every shader call.
    const vec4 top = HashColour(code, 1u), bottom = HashColour(code, 7u);
    Paint(texture_, x0, y0, kFlagW, kFlagH, [=](vec2 p) {
        // A little inset with rounded corners, so placeholders read as flags, not as boxes.
        if (RoundBox(p - vec2(0.5f), vec2(0.47f, 0.45f), 0.08f) > 0.0f) return vec4(0.0f);
        // The 0.75 makes up for the 64×48 cell: 0.12 across is 7.68 texels, and 0.16 down is 7.68
        // texels as well, so the disc is round.
        if (glm::length((p - vec2(0.3f, 0.5f)) * vec2(1.0f, 0.75f)) < 0.12f) return vec4(1.0f);
        return p.y < 0.5f ? top : bottom;
    });
    ++texture_.version;
    return FlagSprite(slot);
}

void UiAtlas::SetFlagPicture(std::string_view name, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // Empty sizes and buffers too short for them are ignored before a cell is taken. The product
    // is formed in size_t so large sizes don't overflow int.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return;
    bool known = false;
    // The name is matched as given, without the prefix handling of Sprite, so pass the bare "tr".
    // known is not used, because the cell is repainted either way.
    const int slot = FlagSlot(name, known);
    const int x0 = (slot % kFlagsPerRow) * kFlagW, y0 = kFlagTop + (slot / kFlagsPerRow) * kFlagH;
    auto texel = [&](int x, int y) {
        // Clamping repeats the picture's edge texels, so the blend below may ask for one texel
        // past the border.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const std::uint8_t* p =
            &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        return vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    };
    // Capturing by reference works because Paint has finished with the shader when it returns.
    Paint(texture_, x0, y0, kFlagW, kFlagH, [&](vec2 p) {
        // Bilinear from the picture; the cell keeps a one-texel clear rim so neighbours never bleed.
        if (p.x < 1.0f / kFlagW || p.x > 1.0f - 1.0f / kFlagW || p.y < 1.0f / kFlagH || p.y > 1.0f - 1.0f / kFlagH)
            return vec4(0.0f);
        // Texel centres lie at half positions, hence the 0.5: at width 128, p.x = 0.5 gives 63.5,
        // an even mix of texels 63 and 64.
        const float fx = p.x * static_cast<float>(width) - 0.5f, fy = p.y * static_cast<float>(height) - 0.5f;
        // floor, not a plain cast, since fx can be below 0 for small pictures: -0.34 must give
        // texel -1 with weight 0.66, where a cast would give 0 and a negative weight.
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
        const vec4 top = glm::mix(texel(ix, iy), texel(ix + 1, iy), tx);
        const vec4 bottom = glm::mix(texel(ix, iy + 1), texel(ix + 1, iy + 1), tx);
        return glm::mix(top, bottom, ty);
    });
    ++texture_.version;
}

// Glyphs go left to right on a shelf as high as its tallest block. From an empty area a 20×30
// block lands at (0, 576) and the next starts at x = 21. x and y are left untouched on failure.
bool UiAtlas::AllocateGlyph(int w, int h, int& x, int& y) {
    if (w <= 0 || h <= 0 || w > kSize) return false;
    if (shelfX_ + w > kSize) {
        // The old shelf is closed at its tallest block plus one clear row, so filtering doesn't
        // pick up the glyphs above.
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    while (shelfY_ + h > texture_.height) {
        if (texture_.height >= kMaxHeight) return false;
        // More rows below: the texels there stay where they are.
        texture_.height = std::min(texture_.height * 2, kMaxHeight);
        texture_.rgba.resize(static_cast<std::size_t>(kSize) * static_cast<std::size_t>(texture_.height) * 4, 0);
        ++texture_.version;
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void UiAtlas::ClearGlyphs() {
    // Pictures and flags above kGlyphTop survive, and the texture keeps the height it has grown
    // to.
    std::fill(texture_.rgba.begin() + static_cast<std::ptrdiff_t>(kGlyphTop) * kSize * 4, texture_.rgba.end(), 0);
    shelfX_ = 0;
    shelfY_ = kGlyphTop;
    shelfH_ = 0;
    // Earlier glyph positions now point at cleared or reused texels; caches notice this by
    // comparing the generation.
    ++glyphGeneration_;
    ++texture_.version;
}

// The block should come from AllocateGlyph, as no bounds are checked. pitch is the step in bytes
// between source rows and may be larger than w.
void UiAtlas::WriteAlpha(int x, int y, int w, int h, const std::uint8_t* alpha, int pitch) {
    for (int row = 0; row < h; ++row) {
        std::uint8_t* dst =
            &texture_.rgba[(static_cast<std::size_t>(y + row) * kSize + static_cast<std::size_t>(x)) * 4];
        const std::uint8_t* src = alpha + static_cast<std::ptrdiff_t>(row) * pitch;
        for (int col = 0; col < w; ++col) {
            dst[col * 4 + 0] = 255;
            dst[col * 4 + 1] = 255;
            dst[col * 4 + 2] = 255;
            dst[col * 4 + 3] = src[col];
        }
    }
    ++texture_.version;
}

}  // namespace echo
