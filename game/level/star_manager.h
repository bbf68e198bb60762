#pragma once
// The run's star count and the HUD's star row. Each run starts with one star, the time star, which
// the level timer takes away once the target time is passed; collected stars add to it.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class StarManager : public Component {
    ECHO_COMPONENT(StarManager)

    /// Stars of this run: 1 (the time star) plus the stars picked up.
    int32_t collectedStars = 1;
    /// Icon of an earned star (a template).
    Ref<Object> goldStarTemplate;
    /// Icon of a star not earned (a template).
    Ref<Object> silverStarTemplate;
    /// The star row; its children are the icons.
    Ref<Object> starPanel;
    /// Optional text that shows the count; set in the scene.
    Ref<TextLabel> starText;

    /// Counts one star, logs "Toplanan Yıldız Sayısı: n" and redraws the row.
    void CollectStar();
    /// Redraws the star row: three icons, gold for each star up to collectedStars, silver for the
    /// rest; a count outside 0..3 leaves the row empty.
    void StarGUI();
    /// Number of redraws so far (read by tests and the HUD).
    int StarGuiRefreshes() const { return refreshes_; }

    void OnStart() override;

private:
    int refreshes_ = 0;
};

}  // namespace echo::game
