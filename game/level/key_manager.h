#pragma once
// The keys held and the HUD's key row. Without hearts the key row leads its siblings.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GuiManager;

class KeyManager : public Component {
    ECHO_COMPONENT(KeyManager)

    /// Keys held; starts at 0; a gate uses one.
    int32_t collectedKeys = 0;
    /// One key icon (a template).
    Ref<Object> keyImgTemplate;
    /// The key row; its children are the icons.
    Ref<Object> keyPanel;
    /// The HUD, found by type when first active; its heart manager's count decides the row's place.
    Ref<GuiManager> guiManager;

    /// Counts one key, logs "Toplanan Anahtar Sayısı: n" and redraws the row.
    void CollectKey();
    /// Redraws the row: collectedKeys icons; the row goes first among its siblings when the HUD's
    /// heart count is exactly 0.
    void KeyGUI();

    void OnStart() override;
};

}  // namespace echo::game
