/*
 * Lists the flag pictures once at creation and answers name lookups from that list, falling back
 * to emptyFlag.
 */
#include "game/ghost/gen_avatar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/storage/app_folders.h"

namespace echo::game {

ECHO_REFLECT(GenAvatar, ECHO_FIELD(flags), ECHO_FIELD(emptyFlag))

Ref<GenAvatar> GenAvatar::i;

void GenAvatar::OnCreate() {
    i = Ref<GenAvatar>(this);
    flags = ListFlagPictures(AppFolders::Current().ResourcesPath() + "/Flags");
}

void GenAvatar::OnDestroy() {
    // A newer generator may have taken over i already; only the current holder clears it.
    if (i.Get() == this) i.Reset();
}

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
    // An unreadable folder gives an empty list, so every lookup then returns emptyFlag.
    if (ec) return names;
    for (const auto& entry : it) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        names.push_back(entry.path().stem().string());
    }
    // Directory iteration has no guaranteed order; sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace echo::game
