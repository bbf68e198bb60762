/*
 * Edits the room id directly in its label, whose text is the only place the id is held, and hands
 * it to the menu's room button on "ok".
 */
#include "game/menu/join_canvas.h"

#include "platform/base/log.h"
#include "platform/ui/utf8.h"

namespace echo::game {

ECHO_REFLECT(JoinCanvas, ECHO_FIELD(roomId), ECHO_FIELD(titleText), ECHO_FIELD(roomButtonText), ECHO_METHOD(numpadNum),
             ECHO_METHOD(ClearRoomId))

void JoinCanvas::numpadNum(std::string num) {
    TextLabel* label = roomId.Get();
    if (!label) return;
    // The two command words are tested first, so they are never appended to the id.
    if (num == "del") {
        // Cuts from the start of the last UTF-8 character, so a multi-byte character goes whole;
        // the empty check leaves nothing to cut.
        if (!label->text.empty()) label->text.erase(Utf8LastCharStart(label->text));
        return;
    }
    if (num == "ok") {
        LogInfo("RoomId ok: " + label->text);
        if (label->text.empty()) {
            if (TextLabel* title = titleText.Get()) title->text = "TYPE A ROOM ID FIRST";
            return;
        }
        if (TextLabel* button = roomButtonText.Get()) button->text = "Room " + label->text;
        // The id stays in its label after closing, until ClearRoomId empties it.
        GetObject().SetActive(false);
        return;
    }
    label->text += num;
}

void JoinCanvas::ClearRoomId() {
    if (TextLabel* label = roomId.Get()) label->text.clear();
    if (TextLabel* title = titleText.Get()) title->text = "ENTER ROOM ID";
}

}  // namespace echo::game
