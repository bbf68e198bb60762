/*
 * Turns a world's UI into one list of vertices, indices and texture batches. BuildUiDrawList lays
 * the UI out, then Fill walks the nodes in layout order and emits each one's image, text and focus
 * ring through a ListWriter, so later nodes cover earlier ones. Sprites and glyphs share one
 * atlas, and drawing text can make it grow or run out of room. Coordinates already written may
 * then be stale, so Fill starts by clearing the list and can be run again from scratch.
 */
#include "platform/ui/ui_draw_list.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_font.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_picture_files.h"
#include "platform/ui/ui_pictures.h"
#include "platform/ui/utf8.h"

namespace echo {

namespace {

using glm::vec2;

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};

// Clamping comes before scaling, so a tint brightened past 1 saturates at 255 instead of wrapping
// round; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Appends geometry to a list it does not own. A split or texture change only sets a flag, and the
// batch is opened by the next triangle, so a canvas that draws nothing leaves no empty batch
// behind.
class ListWriter {
public:
    ListWriter(UiDrawList& list, const UiTexture* texture) : list_(list), texture_(texture) {}

    /// Starts a new batch at the next triangle (a canvas boundary).
    void Split() { split_ = true; }

    /// Draws the following triangles from texture (a new batch when it differs).
    void UseTexture(const UiTexture* texture) {
        if (texture == texture_) return;
        texture_ = texture;
        split_ = true;
    }
    /// The texture triangles are drawn from now.
    const UiTexture* CurrentTexture() const { return texture_; }

    void Quad(vec2 p0, vec2 p1, vec2 uv0, vec2 uv1, const Rgba& c) {
        // Also drops NaN and infinite corners from broken sizes in a scene file.
        if (!(p1.x > p0.x) || !(p1.y > p0.y) || !std::isfinite(p0.x + p0.y + p1.x + p1.y)) return;
        // The corners go in clockwise from the top left, so the four indices are consecutive from
        // base and both triangles share the diagonal from p0 to p1.
        const std::uint32_t base = Vertex(p0, uv0, c);
        Vertex({p1.x, p0.y}, {uv1.x, uv0.y}, c);
        Vertex(p1, uv1, c);
        Vertex({p0.x, p1.y}, {uv0.x, uv1.y}, c);
        Triangle(base, base + 1, base + 2);
        Triangle(base, base + 2, base + 3);
    }

    std::uint32_t Vertex(vec2 p, vec2 uv, const Rgba& c) {
        list_.vertices.push_back(UiVertex{p.x, p.y, uv.x, uv.y, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
        // The index counts from the start of the whole list, not of the current batch, so
        // triangles in different batches can use it unchanged.
        return static_cast<std::uint32_t>(list_.vertices.size() - 1);
    }

    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (split_ || list_.batches.empty()) {
            split_ = false;
            UiBatch batch;
            batch.texture = texture_;
            // A batch covers a contiguous run of indices: it starts where the index list ends now
            // and grows by three with each triangle.
            batch.firstIndex = static_cast<std::uint32_t>(list_.indices.size());
            list_.batches.push_back(batch);
        }
        list_.indices.insert(list_.indices.end(), {a, b, c});
        list_.batches.back().indexCount += 3;
    }

private:
    UiDrawList& list_;
    const UiTexture* texture_;
    bool split_ = false;
};

Rgba Tint(const Color& c, float brightness, float alpha) {
    return Rgba{c.r * brightness, c.g * brightness, c.b * brightness, c.a * alpha};
}

// Radial fill: a clockwise fan from the top centre, reaching the rectangle's border.
void RadialFill(ListWriter& out, const UiRect& r, vec2 uv0, vec2 uv1, float fill, const Rgba& c) {
    // A full turn gets 48 wedges and smaller fills proportionally fewer, so a quarter uses 12
    // wedges of 7.5 degrees. At least one is kept for tiny fills.
    const int steps = std::max(1, static_cast<int>(std::ceil(48.0f * fill)));
    const vec2 centre(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    const vec2 half(r.w * 0.5f, r.h * 0.5f);
    // Divides by the rectangle's size, so the caller must have rejected empty rectangles first, as
    // DrawImage does.
    auto uvAt = [&](vec2 p) { return uv0 + (uv1 - uv0) * vec2((p.x - r.x) / r.w, (p.y - r.y) / r.h); };
    auto edgeAt = [&](float angle) {
        const vec2 d(std::sin(angle), -std::cos(angle));
        // Stretches the direction until its longer component is 1, which puts it on the border of
        // a square. At 45 degrees (0.71, -0.71) is scaled by 1.41 to (1, -1), the top right
        // corner; half then fits it to the rectangle.
        const float t = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
        return centre + d * t * half;
    };
    const std::uint32_t hub = out.Vertex(centre, uvAt(centre), c);
    constexpr float kTurn = 6.28318530718f;
    vec2 previous = edgeAt(0.0f);
    std::uint32_t previousIndex = out.Vertex(previous, uvAt(previous), c);
    for (int k = 1; k <= steps; ++k) {
        const vec2 next = edgeAt(kTurn * fill * static_cast<float>(k) / static_cast<float>(steps));
        const std::uint32_t nextIndex = out.Vertex(next, uvAt(next), c);
        out.Triangle(hub, previousIndex, nextIndex);
        previousIndex = nextIndex;
    }
}

// Nine-slice: corners keep size corner (pixels), edges and middle stretch.
void Sliced(ListWriter& out, const UiRect& r, const UiSprite& s, float corner, const Rgba& c) {
    // Opposite corners may meet but not overlap: in a rectangle 40 pixels wide a corner of 24 is
    // cut to 20. The middle column is then 0 wide and Quad drops it.
    corner = std::min({corner, r.w * 0.5f, r.h * 0.5f});
    // The border as a share of the sprite's width, applied to its span in the atlas: a border of
    // 16 on a sprite 64 wide takes a quarter of the span. The divisor needs a sprite with a real
    // size.
    const vec2 uvBorder = (s.uvMax - s.uvMin) * (s.border / s.size.x);
    const float xs[] = {r.x, r.x + corner, r.x + r.w - corner, r.x + r.w};
    const float ys[] = {r.y, r.y + corner, r.y + r.h - corner, r.y + r.h};
    const float us[] = {s.uvMin.x, s.uvMin.x + uvBorder.x, s.uvMax.x - uvBorder.x, s.uvMax.x};
    const float vs[] = {s.uvMin.y, s.uvMin.y + uvBorder.y, s.uvMax.y - uvBorder.y, s.uvMax.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            out.Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
}

// A picture from a file: drawn whole from its own texture, then the atlas again.
void DrawFilePicture(ListWriter& out, UiRect r, const UiTexture& texture, const Image& image, const Rgba& c) {
    if (image.preserveAspect && texture.width > 0 && texture.height > 0) {
        const float aspect = static_cast<float>(texture.width) / static_cast<float>(texture.height);
        // Takes the largest size of the right aspect that fits: a square picture in 200 × 100
        // becomes 100 × 100 and moves 50 pixels right to stay centred.
        const float w = std::min(r.w, r.h * aspect), h = w / aspect;
        r = UiRect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    const UiTexture* atlas = out.CurrentTexture();
    out.UseTexture(&texture);
    out.Quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, {0.0f, 0.0f}, {1.0f, 1.0f}, c);
    // Everything drawn afterwards uses atlas coordinates, so the atlas must be current again. The
    // fill and corner settings play no part for a file picture.
    out.UseTexture(atlas);
}

// Chooses one of four ways to draw: a file's own texture, a nine-slice, a radial fan or a single
// quad. The tint is settled first because all of them use it.
void DrawImage(ListWriter& out, const UiNode& node, const Image& image) {
    UiAtlas& atlas = UiAtlas::Shared();
    float brightness = 1.0f, alpha = 1.0f;
    if (const Button* button = node.object->GetComponent<Button>()) button->StateTint(brightness, alpha);
    const Rgba c = Tint(image.color, brightness, alpha);
    if (c.a <= 0.0f) return;
    UiRect r = node.rect;
    if (!image.sprite.empty()) {
        // A file picture is looked up before the atlas, so it wins over an atlas sprite of the
        // same name.
        if (const UiTexture* file = UiPictureFiles::Shared().Find(image.sprite)) {
            DrawFilePicture(out, r, *file, image, c);
            return;
        }
    }
    UiSprite s = image.sprite.empty() ? UiSprite{} : atlas.Sprite(image.sprite);
    const bool plain = image.sprite.empty() || image.sprite == "white";
    if (plain) {
        const vec2 white = atlas.WhiteUv();
        // Both texture corners sit on one white point, so every pixel samples white and the result
        // is the tint alone. Clearing the border keeps plain rectangles out of the nine-slice path
        // below.
        s.uvMin = s.uvMax = white;
        s.border = 0.0f;
    } else if (s.border <= 0.0f && image.preserveAspect && s.size.x > 0.0f && s.size.y > 0.0f) {
        const float aspect = s.size.x / s.size.y;
        const float w = std::min(r.w, r.h * aspect), h = w / aspect;
        r = UiRect{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    // This has to come before the fill cases: RadialFill divides by the size and adds vertices
    // directly, without the check Quad makes.
    if (!(r.w > 0.0f) || !(r.h > 0.0f) || !std::isfinite(r.x + r.y + r.w + r.h)) return;
    const float fill = image.FillAmount();
    if (fill <= 0.0f) return;
    // Only a completely filled picture is nine-sliced; a partial fill goes on to the cuts below,
    // which work on the sprite as a whole.
    if (s.border > 0.0f && fill >= 1.0f) {
        // A radius in reference units becomes pixels through the node's scale, so 24 units at
        // scale 1.5 are 36 pixels. Half the shorter side gives fully round ends.
        const float corner =
            s.pill || image.cornerRadius <= 0.0f ? std::min(r.w, r.h) * 0.5f : image.cornerRadius * node.scale;
        Sliced(out, r, s, corner, c);
        return;
    }
    vec2 p0(r.x, r.y), p1(r.x + r.w, r.y + r.h), uv0 = s.uvMin, uv1 = s.uvMax;
    if (fill < 1.0f) {
        switch (image.fillMethod) {
            case FillMethod::Horizontal:
                // The rectangle and its texture range are cut by the same fraction, so the picture
                // is cropped rather than squeezed: at 0.25 the left quarter of the sprite covers
                // the left quarter of the rectangle.
                p1.x = p0.x + r.w * fill;
                uv1.x = uv0.x + (uv1.x - uv0.x) * fill;
                break;
            case FillMethod::Vertical:
                // With y pointing down, the bottom edge stays put and the top edge moves, so the
                // picture fills upwards.
                p0.y = p1.y - r.h * fill;
                uv0.y = uv1.y - (uv1.y - uv0.y) * fill;
                break;
            case FillMethod::Radial:
                RadialFill(out, r, uv0, uv1, fill, c);
                return;
        }
    }
    out.Quad(p0, p1, uv0, uv1, c);
}

// The gamepad's focus ring: a bright frame just outside the focused button.
void DrawFocusRing(ListWriter& out, const UiNode& node) {
    const UiRect& r = node.rect;
    if (!(r.w > 0.0f) || !(r.h > 0.0f)) return;
    // The floors of 2 pixels keep the frame visible on small screens. At scale 1 the gap is 3 and
    // the bar 4, so a button starting at x = 100 gets a frame starting at 93.
    const float gap = std::max(2.0f, 3.0f * node.scale);
    const float width = std::max(2.0f, 4.0f * node.scale);
    const vec2 white = UiAtlas::Shared().WhiteUv();
    const Rgba c{1.0f, 0.85f, 0.2f, 1.0f};
    const float x0 = r.x - gap - width, y0 = r.y - gap - width;
    const float x1 = r.x + r.w + gap + width, y1 = r.y + r.h + gap + width;
    // The top and bottom bars run the full width and the side bars fit between them, so no corner
    // is drawn twice.
    out.Quad({x0, y0}, {x1, y0 + width}, white, white, c);
    out.Quad({x0, y1 - width}, {x1, y1}, white, white, c);
    out.Quad({x0, y0 + width}, {x0 + width, y1 - width}, white, white, c);
    out.Quad({x1 - width, y0 + width}, {x1, y1 - width}, white, white, c);
}

// The focus ring of a rounded, opaque button: its own shape, grown by the ring's width and drawn
// beneath it in the ring's colour, so the ring follows its corners. False for other buttons (they
// get the square frame after them).
bool DrawRoundFocusRing(ListWriter& out, const UiNode& node, const Image* image) {
    // The ring is a filled shape under the button, so a see-through button would show it across
    // its whole face.
    if (!image || !image->Enabled() || image->color.a < 0.99f || image->sprite.empty()) return false;
    const UiSprite s = UiAtlas::Shared().Sprite(image->sprite);
    if (!(s.border > 0.0f)) return false;
    const float width = std::max(3.0f, 5.0f * node.scale);
    const UiRect& r = node.rect;
    const UiRect grown{r.x - width, r.y - width, r.w + 2.0f * width, r.h + 2.0f * width};
    // The radius grows along with the rectangle, which keeps the two curves parallel: 24 units at
    // scale 1 with a ring of 5 pixels give 29.
    const float corner = s.pill || image->cornerRadius <= 0.0f ? std::min(grown.w, grown.h) * 0.5f
                                                               : image->cornerRadius * node.scale + width;
    Sliced(out, grown, s, corner, Rgba{1.0f, 0.85f, 0.2f, 1.0f});
    return true;
}

struct Line {
    std::u32string text;
    float width = 0.0f;
};

// Line breaking, measuring and kerning work on code points, so no later step can cut a UTF-8
// sequence in two. The loop relies on Utf8Next moving pos forward.
std::u32string Decode(std::string_view text) {
    std::u32string out;
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(Utf8Next(text, pos));
    return out;
}

std::vector<Line> BreakLines(UiFont& font, bool bold, int px, const std::u32string& text, bool wrap, float maxWidth) {
    std::vector<Line> lines;
    std::u32string current;
    auto flush = [&] {
        lines.push_back(Line{current, font.MeasureLine(bold, px, current)});
        current.clear();
    };
    std::size_t k = 0;
    // The extra round at k == text.size() flushes the last line. An empty text therefore gives one
    // empty line, and "a\n" gives two.
    while (k <= text.size()) {
        if (k == text.size() || text[k] == U'\n') {
            flush();
            ++k;
            continue;
        }
        // Take one word (with the spaces before it).
        std::size_t end = k;
        while (end < text.size() && text[end] == U' ') ++end;
        while (end < text.size() && text[end] != U' ' && text[end] != U'\n') ++end;
        const std::u32string word = text.substr(k, end - k);
        // The check for an empty line lets a word wider than maxWidth stay whole on a line of its
        // own instead of pushing out an empty line before it.
        if (wrap && !current.empty() && font.MeasureLine(bold, px, current + word) > maxWidth) {
            flush();
            std::size_t skip = 0;
            while (skip < word.size() && word[skip] == U' ') ++skip;
            // The spaces that separated the word from the previous line are dropped, so a wrapped
            // line does not start indented; spaces after an explicit line break are kept.
            current = word.substr(skip);
        } else {
            current += word;
        }
        k = end;
    }
    return lines;
}

// Draws label inside node's rectangle; false when the atlas ran out of room.
bool DrawText(ListWriter& out, const UiNode& node, const TextLabel& label) {
    // Having nothing to draw counts as success. False is kept for a glyph that could not be had,
    // because it makes the caller start over.
    if (label.text.empty() || label.color.a <= 0.0f || !(label.fontSize > 0.0f) || label.fontSize > 1000.0f)
        return true;
    UiFont& font = UiFont::Shared();
    if (!font.Available()) return true;
    const UiRect& r = node.rect;
    const std::u32string text = Decode(label.text);
    int px = std::max(4, static_cast<int>(std::lround(label.fontSize * node.scale)));
    std::vector<Line> lines;
    float lineHeight = 0.0f;
    for (;;) {
        // Lines are broken again at each size, since a smaller font fits more words on a line and
        // may need fewer lines.
        lines = BreakLines(font, label.bold, px, text, label.wrap, r.w);
        lineHeight = font.LineHeight(label.bold, px);
        if (!label.autoSize) break;
        float widest = 0.0f;
        for (const Line& line : lines) widest = std::max(widest, line.width);
        // The lower limit is half the scaled size, but no less than 4 pixels: a font of 32 units
        // at scale 1.5 starts at 48 and stops at 24, even if the text still does not fit.
        const int smallest = std::max(4, static_cast<int>(label.fontSize * node.scale * 0.5f));
        if ((widest <= r.w && lineHeight * static_cast<float>(lines.size()) <= r.h) || px <= smallest) break;
        --px;
    }
    // Both lines depend on TextAlignment listing its values row by row in threes: Right is 5, so
    // the column is 5 % 3 = 2 and the row 5 / 3 = 1.
    const int column = static_cast<int>(label.alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(label.alignment) / 3;     // 0 top, 1 middle, 2 bottom
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float top = r.y;
    if (row == 1) top = r.y + (r.h - blockHeight) * 0.5f;
    if (row == 2) top = r.y + r.h - blockHeight;
    // The height is read before the glyphs are fetched. If fetching one makes the atlas grow,
    // these factors are out of date, which BuildUiDrawList detects by comparing heights.
    const vec2 inv(1.0f / static_cast<float>(UiAtlas::kSize), 1.0f / static_cast<float>(UiAtlas::Shared().Height()));
    const Rgba colour{label.color.r, label.color.g, label.color.b, label.color.a};
    const Rgba shade{0.0f, 0.0f, 0.0f, label.color.a * 0.45f};
    const float shadowOffset = std::max(1.0f, std::round(2.0f * node.scale));
    // The shadow pass covers all lines before the coloured pass begins, so no shadow falls on top
    // of a neighbouring glyph. Without a shadow only pass 1 runs.
    for (int pass = label.shadow ? 0 : 1; pass < 2; ++pass) {
        const Rgba& c = pass == 0 ? shade : colour;
        const float offset = pass == 0 ? shadowOffset : 0.0f;
        float y = std::round(top);
        for (const Line& line : lines) {
            float x = r.x;
            if (column == 1) x = r.x + (r.w - line.width) * 0.5f;
            if (column == 2) x = r.x + r.w - line.width;
            x = std::round(x);
            char32_t previous = 0;
            for (char32_t cp : line.text) {
                if (previous) x += font.Kerning(label.bold, px, previous, cp);
                UiGlyph g;
                if (!font.Glyph(label.bold, px, cp, g)) return false;
                // A glyph without a picture, such as a space, emits no quad but still advances x
                // and takes part in kerning.
                if (g.w > 0) {
                    const vec2 p0(x + g.offsetX + offset, y + offset);
                    const vec2 uv0(static_cast<float>(g.x) * inv.x, static_cast<float>(g.y) * inv.y);
                    const vec2 uv1(static_cast<float>(g.x + g.w) * inv.x, static_cast<float>(g.y + g.h) * inv.y);
                    out.Quad(p0, p0 + vec2(static_cast<float>(g.w), static_cast<float>(g.h)), uv0, uv1, c);
                }
                x += g.advance;
                previous = cp;
            }
            y += lineHeight;
        }
    }
    return true;
}

bool Fill(const UiLayout& layout, UiDrawList& list, const std::vector<UiWorldImage>& worldImages) {
    list.vertices.clear();
    list.indices.clear();
    list.batches.clear();
    ListWriter out(list, &UiAtlas::Shared().Texture());
    // World images go in before any layout node, so canvases are drawn over them.
    for (const UiWorldImage& placed : worldImages) {
        if (!placed.image) continue;
        UiNode node;
        // DrawImage needs the owning object to look for a Button; the cast only serves to reach it
        // from a const image.
        node.object = &const_cast<Image*>(placed.image)->GetObject();
        node.rect = UiRect{placed.x, placed.y, placed.w, placed.h};
        DrawImage(out, node, *placed.image);
    }
    const Canvas* canvas = nullptr;
    for (const UiNode& node : layout.nodes) {
        if (node.canvas != canvas) {
            canvas = node.canvas;
            out.Split();
        }
        const Image* image = node.object->GetComponent<Image>();
        const Button* button = node.object->GetComponent<Button>();
        const bool focused = button && button->Focused();
        // A round ring must be emitted before the button's image to lie beneath it, while the
        // square frame waits until after the text. The result decides which of the two is drawn.
        const bool roundRing = focused && DrawRoundFocusRing(out, node, image);
        if (image && image->Enabled()) DrawImage(out, node, *image);
        if (const TextLabel* label = node.object->GetComponent<TextLabel>(); label && label->Enabled())
            if (!DrawText(out, node, *label)) return false;
        if (focused && !roundRing) DrawFocusRing(out, node);
    }
    return true;
}

}  // namespace

void BuildUiDrawList(World& world, int width, int height, UiDrawList& list,
                     const std::vector<UiWorldImage>& worldImages) {
    list.width = width;
    list.height = height;
    UiLayout layout;
    LayoutUi(world, width, height, layout);
    UiAtlas& atlas = UiAtlas::Shared();
    // Remembered before the first Fill, because V coordinates are fractions of the height. If it
    // went from 1024 to 2048, a glyph at row 512 would move from 0.5 to 0.25.
    const int atlasHeight = atlas.Height();
    bool filled = Fill(layout, list, worldImages);
    // The atlas grew while the list was made: what was written before has stale V coordinates.
    if (filled && atlas.Height() != atlasHeight) filled = Fill(layout, list, worldImages);
    if (filled) return;
    // The glyph area filled up even at its largest (many sizes after resizes): start it afresh.
    atlas.ClearGlyphs();
    if (!Fill(layout, list, worldImages))
        LogWarning("ui: too much distinct text for the glyph atlas; some text is not drawn");
}

// The search starts at the object itself, so a canvas root counts as under a canvas. Whether that
// canvas is enabled is not considered.
bool IsUnderCanvas(const Object& object) {
    for (const Object* o = &object; o; o = o->Parent())
        if (o->GetComponent<Canvas>()) return true;
    return false;
}

}  // namespace echo
