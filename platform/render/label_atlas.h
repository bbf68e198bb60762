#pragma once
// One texture page for every text and picture standing in the world (nameplates, flags), so a
// crowd's labels are one texture and one draw however many ghosts there are. Each distinct text
// is rasterised once into a cell of the page; cells are packed in shelves (rows of the tallest
// cell) with a gutter, so the page's smaller mipmap levels do not bleed one label into the next.
// When the page is full, the cells not used in the current frame go and the rest are packed
// again. No GL here: the renderer uploads the rows this marks as changed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/picture_library.h"

namespace echo {

/// A cell's stable number (it keeps it when the page is packed again); kNoCell when there is none.
using LabelCellId = std::uint32_t;
inline constexpr LabelCellId kNoCell = ~0u;

/// Packs pictures under string keys into one RGBA page. Main thread only.
class LabelAtlas {
public:
    /// A page of width × height pixels with gutter empty pixels around every cell.
    explicit LabelAtlas(int width = 2048, int height = 2048, int gutter = 8);

    /// The cell stored under key, marked as used in frame; kNoCell when there is none.
    LabelCellId Find(const std::string& key, std::uint64_t frame);
    /// Stores picture under key (used in frame) and returns its cell; kNoCell when the picture is
    /// empty or does not fit even after the cells unused in frame are dropped.
    LabelCellId Add(const std::string& key, const Picture& picture, std::uint64_t frame);
    /// Texture coordinates of cell (u0, v0, u1, v1, v from the page's top row); valid until the
    /// next Add.
    glm::vec4 Uv(LabelCellId cell) const;
    /// The size of cell's picture in pixels.
    glm::ivec2 Size(LabelCellId cell) const;

    /// The page's pixels, rows top-down.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    /// The rows changed since the last ClearChanged (first, one past the last); empty when none.
    int ChangedFrom() const { return changedFrom_; }
    int ChangedTo() const { return changedTo_; }
    /// Forgets the changed rows (after the renderer uploaded them).
    void ClearChanged();
    /// Cells stored now.
    std::size_t CellCount() const { return byKey_.size(); }
    /// Times the page was packed again because it was full.
    std::size_t Repacks() const { return repacks_; }

private:
    struct Cell {
        std::string key;
        int x = 0, y = 0, w = 0, h = 0;
        std::uint64_t lastUsed = 0;
        bool live = false;
    };
    struct Shelf {
        int y = 0, height = 0, nextX = 0;
    };

    bool Place(int w, int h, int& x, int& y);
    void Blit(const std::uint8_t* rgba, int stride, int sx, int sy, int w, int h, int x, int y);
    void MarkChanged(int y, int h);
    void Repack(std::uint64_t frame);

    int width_, height_, gutter_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Cell> cells_;
    std::vector<LabelCellId> freeIds_;
    std::unordered_map<std::string, LabelCellId> byKey_;
    std::vector<Shelf> shelves_;
    int changedFrom_ = 0, changedTo_ = 0;
    std::size_t repacks_ = 0;
};

/// One mipmap step of a band of RGBA rows: width × rows pixels (both even) to (width / 2) ×
/// (rows / 2), each pixel the rounded mean of its 2×2 block.
std::vector<std::uint8_t> HalveRgba(const std::uint8_t* rgba, int width, int rows);

}  // namespace echo
