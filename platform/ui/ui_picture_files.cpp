/*
 * Keeps one shared set of textures by name: adding a name again rewrites its texture in place and
 * raises the version, so its id and the pointers Find gave out last until Clear.
 */
#include "platform/ui/ui_picture_files.h"

namespace echo {

UiPictureFiles& UiPictureFiles::Shared() {
    static UiPictureFiles files;
    return files;
}

void UiPictureFiles::Add(std::string name, const RgbaImage& image) {
    auto& slot = textures_[std::move(name)];
    if (!slot) {
        slot = std::make_unique<UiTexture>();
        slot->id = ++nextId_;
        slot->mipmaps = true;
    }
    slot->width = image.width;
    slot->height = image.height;
    slot->rgba = image.rgba;
    ++slot->version;
}

const UiTexture* UiPictureFiles::Find(std::string_view name) const {
    auto found = textures_.find(name);
    return found == textures_.end() ? nullptr : found->second.get();
}

}  // namespace echo
