/*
 * Loads one randomly chosen nickname file and the flag pictures on creation, then hands out random
 * nicknames and flags. Missing files and failed reads are logged or skipped, and the generating
 * methods have fallbacks, so the object stays usable without them. A flag is passed around as its
 * file name without extension, which is also the key its picture gets in UiAtlas and
 * PictureLibrary. The names belong to the object, while the record of loaded pictures is shared by
 * the whole process.
 */
#include "game/shared/gen_avatar.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "game/shared/json_read.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/image/png_reader.h"
#include "platform/render/picture_library.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/ui_pictures.h"

namespace echo::game {

ECHO_REFLECT(GenAvatar, ECHO_FIELD(flags), ECHO_FIELD(emptyFlag))

Ref<GenAvatar> GenAvatar::i;

namespace {

// About three ghosts in ten show a real flag.
constexpr float kFlagChance = 0.3f;

// The error_code form makes a missing or unreadable path answer false instead of throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void GenAvatar::OnCreate() {
    i = Ref<GenAvatar>(this);
    LoadNicknames();
    const std::string folder = FlagFolder();
    flags = ListFlagPictures(folder);
    LoadFlagPictures(folder, flags);
}

void GenAvatar::OnDestroy() {
    // A newer object may already have taken over i, and its reference must survive the older one's
    // end.
    if (i.Get() == this) i.Reset();
}

void GenAvatar::LoadNicknames() {
    const int k = RandomRange(0, kNicknameFileCount);
    const std::string path =
        (std::filesystem::path(AppFolders::Current().StreamingAssetsPath()) / (std::to_string(k) + ".json")).string();
    if (!IsFile(path)) {
        LogWarning("Dosya bulunamadi: " + path);
        return;
    }
    LoadNicknamesFrom(path);
}

void GenAvatar::LoadNicknamesFrom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("JSON okuma hatasi: cannot read " + path);
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<std::vector<NicknameData>> read = JsonRead::FromJson<NicknameData>(text);
    if (!read.ok()) {
        LogError("JSON okuma hatasi: " + read.error().message);
        return;
    }
    // Appends to the names already held, so loading a second file adds to the first.
    for (NicknameData& entry : read.value()) nicknames.push_back(std::move(entry));
}

std::string GenAvatar::GenNick() const {
    if (!nicknames.empty())
        return nicknames[static_cast<std::size_t>(RandomRange(0, static_cast<int>(nicknames.size())))].n;
    // With no names loaded, the result looks like "Player48213".
    return "Player" + std::to_string(RandomRange(10000, 99999));
}

std::string GenAvatar::GenFlag() const {
    // The empty check comes first because the index below needs at least one flag.
    if (!flags.empty() && RandomValue() <= kFlagChance)
        return flags[static_cast<std::size_t>(RandomRange(0, static_cast<int>(flags.size())))];
    return emptyFlag;
}

// Hands back the name only if it is in the list; an unknown name becomes emptyFlag.
std::string GenAvatar::getFlagSpriteFromName(std::string_view name) const {
    for (const std::string& flag : flags) {
        if (flag == name) return flag;
    }
    return emptyFlag;
}

std::vector<std::string> GenAvatar::ListFlagPictures(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return names;
    for (const auto& entry : it) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        // "tr.png" is listed as "tr"; LoadFlagPictures adds the extension back.
        names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string GenAvatar::FlagFolder() {
    const AppFolders& folders = AppFolders::Current();
    const std::string resources = folders.ResourcesPath() + "/Flags";
    // A missing folder lists as empty, so the first folder with at least one file wins. When
    // neither has any, the resources path is returned and the flag list stays empty.
    if (!ListFlagPictures(resources).empty()) return resources;
    const std::string streaming = folders.StreamingAssetsPath() + "/Flags";
    if (!ListFlagPictures(streaming).empty()) return streaming;
    return resources;
}

void GenAvatar::LoadFlagPictures(const std::string& folder, const std::vector<std::string>& names) {
    // Pictures stay loaded for the process: each level load would otherwise decode them again.
    static std::set<std::string> loaded;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name + ".png";
        // Keyed by the full path, so the same flag name from another folder still counts as new.
        if (loaded.contains(path) || !IsFile(path)) continue;
        // Noted before decoding, so a picture that cannot be read is warned about once and not
        // tried at each level load.
        loaded.insert(path);
        Result<RgbaImage> image = ReadPng(path);
        if (!image.ok()) {
            LogWarning("flag picture skipped: " + image.error().message);
            continue;
        }
        // This has to come before the pixels are moved into picture below, which leaves
        // image->rgba without them.
        UiAtlas::Shared().SetFlagPicture(name, image->width, image->height, image->rgba);
        Picture picture;
        picture.width = image->width;
        picture.height = image->height;
        picture.rgba = std::move(image->rgba);
        PictureLibrary::Current().Add(name, std::move(picture));
    }
}

}  // namespace echo::game
