#pragma once
// The HUD's one message lane: a strip under the king panel where the short messages of a run
// ("Checkpoint saved", "-1 ♥", "You need a key", split times, …) show one at a time, so no message
// is ever drawn over another or under a panel. Every child of the lane's object is a message; the
// lane's own pill `message` carries posted texts, and a component with a message object of its own
// (the GUI manager's three texts) claims the lane for it. The newest message wins.

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Image;
class TextLabel;
}  // namespace echo

namespace echo::game {

class MessageLane : public Component {
    ECHO_COMPONENT(MessageLane)

public:
    /// The lane's pill for posted texts: a child object with an Image (the pill) and a TextLabel.
    Ref<TextLabel> message;

    /// Shows text on a pill of colour for seconds (at least one frame); hides every other message
    /// of the lane. A later Post or Claim replaces it.
    void Post(std::string text, Color color, float seconds);
    /// Hides every message of the lane but shown, which the caller shows and hides itself.
    void Claim(const Object& shown);
    /// Hides every message of the lane.
    void Clear();
    /// The text of the posted message while it shows, else empty.
    std::string PostedText() const;

    void OnFrame() override;

private:
    void HideAllBut(const Object* kept);
    float postedLeft_ = 0.0f;       // seconds the posted message still shows
    bool postedThisFrame_ = false;  // posted since the lane's last frame
};

}  // namespace echo::game
