#include "game/menu/level_pictures.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/base/log.h"
#include "platform/image/png_reader.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/ui_picture_files.h"

namespace echo::game {

namespace {

// A picture name is a plain file name: nothing that could reach outside the pictures folder.
bool PlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

bool LevelPictureAvailable(std::string_view sprite) {
    if (!PlainName(sprite)) return false;
    if (UiPictureFiles::Shared().Find(sprite)) return true;
    const std::string path = AppFolders::Current().ResourcesPath() + "/level_pictures/" + std::string(sprite) + ".png";
    // Files tried and not found are not looked for again at every rebuild of the map.
    static std::set<std::string, std::less<>> missing;
    if (missing.contains(path)) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        missing.insert(path);
        return false;
    }
    auto picture = ReadPng(path);
    if (!picture) {
        LogWarning("level map: picture not shown: " + picture.error().message);
        missing.insert(path);
        return false;
    }
    UiPictureFiles::Shared().Add(std::string(sprite), *picture);
    return true;
}

}  // namespace echo::game
