#pragma once
// The character choice: when the character is first active it shows the male or the female body
// and head from the stored "SelectChar" and picks the matching jump voice.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class PlayerSoundController;

class CharChanger : public Component {
    ECHO_COMPONENT(CharChanger)

    /// The male body.
    Ref<Object> maleSkin;
    /// The female body.
    Ref<Object> femaleSkin;
    /// The male head.
    Ref<Object> maleHead;
    /// The female head.
    Ref<Object> femaleHead;
    /// The character's sound controller, told which voice to use.
    Ref<PlayerSoundController> soundController;

    /// Applies the stored choice: exactly "male" (also when nothing is stored) shows the male
    /// model; any other text the female one.
    void Apply();

    void OnStart() override;
};

}  // namespace echo::game
