/*
 * Keeps many small pictures in one RGBA page and finds them again by key. A caller asks Find first
 * and calls Add on a miss; Add reserves room through Place and copies the pixels with Blit, which
 * widens the range of changed rows for a later upload. Space is never returned one cell at a time:
 * when Place fails, Repack rebuilds the page from the cells stamped with the current frame. That
 * makes the frame number passed in decide what survives.
 */
#include "platform/render/label_atlas.h"

#include <algorithm>
#include <cstring>

namespace echo {

LabelAtlas::LabelAtlas(int width, int height, int gutter)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), gutter_(std::max(gutter, 0)) {
    pixels_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
}

LabelCellId LabelAtlas::Find(const std::string& key, std::uint64_t frame) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return kNoCell;
    // The stamp protects the cell from a Repack later in the same frame, so an id already handed
    // out stays valid until the frame is done.
    cells_[it->second].lastUsed = frame;
    return it->second;
}

LabelCellId LabelAtlas::Add(const std::string& key, const Picture& picture, std::uint64_t frame) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4)
        return kNoCell;
    // A key stored again gives up its old cell first. Clearing live here also keeps Repack from
    // putting the same id on the free list twice. The old pixels stay in the page, taking up room,
    // until the next Repack.
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        cells_[it->second].live = false;
        freeIds_.push_back(it->second);
        byKey_.erase(it);
    }
    int x = 0, y = 0;
    if (!Place(picture.width, picture.height, x, y)) {
        Repack(frame);
        if (!Place(picture.width, picture.height, x, y)) return kNoCell;
    }
    LabelCellId id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<LabelCellId>(cells_.size());
        cells_.emplace_back();
    }
    cells_[id] = Cell{key, x, y, picture.width, picture.height, frame, true};
    byKey_[key] = id;
    Blit(picture.rgba.data(), picture.width * 4, 0, 0, picture.width, picture.height, x, y);
    return id;
}

glm::vec4 LabelAtlas::Uv(LabelCellId cell) const {
    // kNoCell is the largest id and so fails the range check. A freed id gives zeros only until
    // Add hands it out again.
    if (cell >= cells_.size() || !cells_[cell].live) return glm::vec4(0.0f);
    const Cell& c = cells_[cell];
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    return {static_cast<float>(c.x) / w, static_cast<float>(c.y) / h, static_cast<float>(c.x + c.w) / w,
            static_cast<float>(c.y + c.h) / h};
}

glm::ivec2 LabelAtlas::Size(LabelCellId cell) const {
    if (cell >= cells_.size() || !cells_[cell].live) return glm::ivec2(0);
    return {cells_[cell].w, cells_[cell].h};
}

void LabelAtlas::ClearChanged() {
    changedFrom_ = changedTo_ = 0;
}

bool LabelAtlas::Place(int w, int h, int& x, int& y) {
    const int cellW = w + 2 * gutter_, cellH = h + 2 * gutter_;
    // The gutter counts on both sides: with a gutter of 8, a 100×20 picture takes 116×36. The
    // first lands at (8, 8), the next on that shelf at (124, 8).
    if (cellW > width_ || cellH > height_) return false;
    // The lowest shelf that is tall enough and has room: labels of one size share shelves.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_)
        if (s.height >= cellH && s.nextX + cellW <= width_ && (!best || s.height < best->height)) best = &s;
    if (!best) {
        // Shelves are appended from top to bottom and never resized, so the last one marks where
        // free rows begin.
        const int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
        if (top + cellH > height_) return false;
        shelves_.push_back(Shelf{top, cellH, 0});
        // Taken after push_back, which may move the shelves in memory.
        best = &shelves_.back();
    }
    x = best->nextX + gutter_;
    y = best->y + gutter_;
    best->nextX += cellW;
    return true;
}

void LabelAtlas::Blit(const std::uint8_t* rgba, int stride, int sx, int sy, int w, int h, int x, int y) {
    // The gutter repeats the picture's edge, so filtering at its border reads the picture itself
    // (as a texture of its own clamped to its edge would).
    const int g = gutter_;
    for (int row = -g; row < h + g; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= height_) continue;
        // Rows in the gutter reuse the nearest picture row: with g = 2 and h = 10, rows -2 and -1
        // read row 0, and rows 10 and 11 read row 9. The side loop runs for these rows too, which
        // fills the corners.
        const int from = std::clamp(row, 0, h - 1);
        const std::uint8_t* src = rgba + static_cast<std::ptrdiff_t>(sy + from) * stride + sx * 4;
        std::uint8_t* dst = &pixels_[(static_cast<std::size_t>(ty) * width_ + x) * 4];
        std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
        for (int k = 1; k <= g; ++k) {
            if (x - k >= 0) std::memcpy(dst - 4 * k, src, 4);
            if (x + w - 1 + k < width_) std::memcpy(dst + 4 * (w - 1 + k), src + 4 * (w - 1), 4);
        }
    }
    MarkChanged(y - g, h + 2 * g);
}

void LabelAtlas::MarkChanged(int y, int h) {
    const int from = std::max(y, 0), to = std::min(y + h, height_);
    if (from >= to) return;
    // Equal ends mean nothing has changed. Otherwise the range grows to cover both: rows 0–40 and
    // then 200–240 give 0–240.
    if (changedFrom_ == changedTo_) {
        changedFrom_ = from;
        changedTo_ = to;
    } else {
        changedFrom_ = std::min(changedFrom_, from);
        changedTo_ = std::max(changedTo_, to);
    }
}

void LabelAtlas::Repack(std::uint64_t frame) {
    ++repacks_;
    // Cells are copied out of this snapshot, because new places can overlap old ones that have not
    // been moved yet.
    const std::vector<std::uint8_t> old = pixels_;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelves_.clear();
    // Tallest first packs the shelves tightly; the cells of this frame stay, the others go.
    std::vector<LabelCellId> kept;
    for (LabelCellId id = 0; id < cells_.size(); ++id) {
        Cell& c = cells_[id];
        if (!c.live) continue;
        if (c.lastUsed == frame) {
            kept.push_back(id);
        } else {
            c.live = false;
            byKey_.erase(c.key);
            freeIds_.push_back(id);
        }
    }
    // The first cell on a shelf sets its height, so in falling order the later ones are never too
    // tall for it.
    std::stable_sort(kept.begin(), kept.end(), [&](LabelCellId a, LabelCellId b) { return cells_[a].h > cells_[b].h; });
    for (LabelCellId id : kept) {
        Cell& c = cells_[id];
        int x = 0, y = 0;
        // What fitted before fits again: the same cells, packed from an empty page.
        if (!Place(c.w, c.h, x, y)) {
            c.live = false;
            byKey_.erase(c.key);
            freeIds_.push_back(id);
            continue;
        }
        Blit(old.data(), width_ * 4, c.x, c.y, c.w, c.h, x, y);
        // Only the position changes and the id stays, so coordinates read from Uv before this are
        // out of date.
        c.x = x;
        c.y = y;
    }
    MarkChanged(0, height_);
}

std::vector<std::uint8_t> HalveRgba(const std::uint8_t* rgba, int width, int rows) {
    const int w = width / 2, h = rows / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* top = rgba + static_cast<std::size_t>(2 * y) * stride;
        const std::uint8_t* bottom = top + stride;
        std::uint8_t* to = out.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w * 4; ++x) {
            // x counts bytes: x = 5 is channel 1 of output pixel 1, so px = 9, and px + 4 is the
            // same channel of the pixel to its right.
            const int c = x % 4, px = (x / 4) * 8 + c;
            // Adding 2 before dividing rounds to nearest, halves upward: 0, 0, 1, 1 gives 1. The
            // sum is made in int, and four times 255 still ends at 255.
            to[x] = static_cast<std::uint8_t>((top[px] + top[px + 4] + bottom[px] + bottom[px + 4] + 2) / 4);
        }
    }
    return out;
}

}  // namespace echo
