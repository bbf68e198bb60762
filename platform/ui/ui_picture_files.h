#pragma once
// Pictures that come from files (the level map's pictures) rather than being drawn in code. Each
// is its own texture; an Image whose sprite names one draws it whole, keeping its aspect when the
// Image asks for it. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/image/png_writer.h"
#include "platform/ui/ui_draw_list.h"

namespace echo {

/// Process-wide pictures by name, drawn by Images ahead of the atlas's pictures of the same name.
class UiPictureFiles {
public:
    /// The one registry the draw list reads.
    static UiPictureFiles& Shared();
    /// Stores image under name (replacing an older one; its texture's version moves on).
    void Add(std::string name, const RgbaImage& image);
    /// The texture called name, or nullptr.
    const UiTexture* Find(std::string_view name) const;
    /// Forgets every picture (tests).
    void Clear() { textures_.clear(); }

private:
    std::map<std::string, std::unique_ptr<UiTexture>, std::less<>> textures_;
    std::uint64_t nextId_ = 0x5549'4649'4c45'0000ull;
};

}  // namespace echo
