#include "game/level/message_lane.h"

#include <algorithm>
#include <utility>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

ECHO_REFLECT(MessageLane, ECHO_FIELD(message), ECHO_METHOD(Clear))

void MessageLane::HideAllBut(const Object* kept) {
    for (Object* child : GetObject().Children())
        if (child != kept) child->SetActive(false);
    if (!message.Get() || &message->GetObject() != kept) postedLeft_ = 0.0f;
}

void MessageLane::Post(std::string text, Color color, float seconds) {
    TextLabel* label = message.Get();
    if (!label) return;
    Object& pill = label->GetObject();
    HideAllBut(&pill);
    label->text = std::move(text);
    if (Image* background = pill.GetComponent<Image>()) background->color = color;
    pill.SetActive(true);
    // A zero or negative time still shows the message for the frame it was posted in.
    postedLeft_ = std::max(seconds, 1e-6f);
    postedThisFrame_ = true;
}

void MessageLane::Claim(const Object& shown) {
    HideAllBut(&shown);
}

void MessageLane::Clear() {
    HideAllBut(nullptr);
}

std::string MessageLane::PostedText() const {
    const TextLabel* label = message.Get();
    return label && label->GetObject().ActiveSelf() ? label->text : std::string();
}

void MessageLane::OnFrame() {
    if (postedLeft_ <= 0.0f) return;
    // The frame a message is posted in counts fully, whichever component ran first.
    if (std::exchange(postedThisFrame_, false)) return;
    postedLeft_ -= static_cast<float>(GetWorld().FrameTime());
    if (postedLeft_ > 0.0f) return;
    if (TextLabel* label = message.Get()) label->GetObject().SetActive(false);
}

}  // namespace echo::game
