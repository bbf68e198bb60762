#pragma once
// Keeps an object facing the same way as a camera (a ghost's nickname and flag stay readable).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class Billboard : public Component {
    ECHO_COMPONENT(Billboard)

    /// The camera to follow; the main camera's object when not set.
    Ref<Object> camBilBoard;

    /// The main camera's object: the first active camera tagged "MainCamera", else the first active
    /// camera; nullptr when there is none.
    static Object* MainCameraObject(const World& world);

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace echo::game
