#pragma once
// The room pad: digit keys build a room id shown in a label; "del" takes the last one back and
// "ok" logs the id, closes the pad and shows the room on the menu's room button.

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
    /// The menu's room button label: "Room <id>" once a room is entered (optional).
    Ref<TextLabel> roomButtonText;

    /// A pad key: "del" removes the last character; "ok" logs "RoomId ok: <id>", then with an id
    /// closes the pad (its own object) and labels the room button "Room <id>", with none titles
    /// the pad "TYPE A ROOM ID FIRST"; any other text is appended (no length limit).
    void numpadNum(std::string num);
    /// Empties the id and titles the pad "ENTER ROOM ID".
    void ClearRoomId();
};

}  // namespace echo::game
