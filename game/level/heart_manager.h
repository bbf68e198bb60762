#pragma once
// The hearts held (extra lives) and the HUD's heart row. With hearts the row leads its siblings,
// without it stands second.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class HeartManager : public Component {
    ECHO_COMPONENT(HeartManager)

    /// Hearts held; starts at 0; the run controller spends them.
    int32_t collectedHearts = 0;
    /// One heart icon (a template).
    Ref<Object> heartImgTemplate;
    /// The heart row; its children are the icons.
    Ref<Object> heartPanel;

    /// Counts one heart, logs "Toplanan Kalp Sayısı: n" and redraws the row.
    void CollectHeart();
    /// Redraws the row: collectedHearts icons; the row goes first among its siblings with hearts,
    /// second without.
    void HeartGUI();

    void OnStart() override;
};

}  // namespace echo::game
