#pragma once
// The nickname and flag generator of the level: it turns a stored flag name back into a
// flag picture: the flag pictures are the files of the resources folder "Flags", named by their
// file name without extension.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GenAvatar : public Component {
    ECHO_COMPONENT(GenAvatar)

public:
    /// The generator created last, process-wide.
    static Ref<GenAvatar> i;
    /// The flag picture names, in the folder's listing order (sorted by name); filled at creation.
    std::vector<std::string> flags;
    /// The picture shown when there is no flag.
    std::string emptyFlag;

    /// The first flag named exactly name (case-sensitive), or emptyFlag.
    std::string getFlagSpriteFromName(std::string_view name) const;
    /// The picture names in folder (files sorted by name, extension dropped); none when missing.
    static std::vector<std::string> ListFlagPictures(const std::string& folder);

    /// Sets i and fills flags from the resources folder "Flags".
    void OnCreate() override;
    void OnDestroy() override;
};

}  // namespace echo::game
