#pragma once
// The room pad: digit keys build a room id shown in a label; "del" takes the last one back and
// "ok" only logs the id.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class JoinCanvas : public Component {
    ECHO_COMPONENT(JoinCanvas)

    /// The digits entered so far.
    Ref<TextLabel> roomId;
    /// The pad's title.
    Ref<TextLabel> titleText;

    /// A pad key: "del" removes the last character, "ok" logs "RoomId ok: <id>", any other text
    /// is appended (no length limit).
    void numpadNum(std::string num);
    /// Empties the id and titles the pad "ENTER ROOM ID".
    void ClearRoomId();
};

}  // namespace echo::game
