#pragma once
// The nickname and flag generator of the level. Ghosts take a made-up nickname from one of the 90
// nickname files of the streaming-asset folder ("0.json" … "89.json", one picked at random per
// level load) and, about three times in ten, a flag picture from the resources folder "Flags". It
// also turns a stored flag name back into a flag picture for the player's own entries.
//
// Flag pictures are known by name (the file name without extension, "tr"); the generator loads
// the files into the picture libraries of the 3D sprites and of the UI, so either can show them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/json/record.h"

namespace echo::game {

/// One nickname of a nickname file.
struct NicknameData {
    std::string n;  ///< the nickname
};
ECHO_JSON_RECORD(NicknameData, n)

class GenAvatar : public Component {
    ECHO_COMPONENT(GenAvatar)

public:
    /// Number of nickname files, named "0.json" to "89.json".
    static constexpr int kNicknameFileCount = 90;

    /// The generator created last, process-wide.
    static Ref<GenAvatar> i;
    /// The flag picture names, in the folder's listing order (sorted by name); filled at creation.
    std::vector<std::string> flags;
    /// The picture shown when there is no flag ("" shows none).
    std::string emptyFlag;
    /// The loaded nicknames; empty until the generator is created.
    std::vector<NicknameData> nicknames;

    /// A nickname drawn from nicknames, or "Player" and five digits (10000–99998) when none loaded.
    std::string GenNick() const;
    /// A flag drawn from flags three times in ten (none when flags is empty), else emptyFlag.
    std::string GenFlag() const;
    /// The first flag named exactly name (case-sensitive), or emptyFlag.
    std::string getFlagSpriteFromName(std::string_view name) const;
    /// Appends the nicknames of a file drawn at random from the streaming-asset folder; logs a
    /// warning when it is missing and an error when it cannot be read.
    void LoadNicknames();
    /// Appends the nicknames of the file at path (as LoadNicknames does for its drawn file).
    void LoadNicknamesFrom(const std::string& path);

    /// The picture names in folder (its PNG files sorted by name, extension dropped); none when
    /// missing.
    static std::vector<std::string> ListFlagPictures(const std::string& folder);
    /// Where the flag pictures are: the resources folder's "Flags", or the streaming-asset folder's
    /// when the resources hold none (a build tree keeps generated pictures beside its sounds).
    static std::string FlagFolder();
    /// Loads every picture of folder into the 3D sprites' and the UI's libraries (each file once
    /// per process); a file that cannot be read logs a warning and is skipped.
    static void LoadFlagPictures(const std::string& folder, const std::vector<std::string>& names);

    /// Sets i, loads the nicknames and fills flags from the "Flags" folder.
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace echo::game
