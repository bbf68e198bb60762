#pragma once
// The player's death list on the HUD: each death adds a line with the player's nickname and flag
// that removes itself after DestroyTime seconds. Lines placed in the scene for layout are removed
// when the panel is first active.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class DeathPanel : public Component {
    ECHO_COMPONENT(DeathPanel)

public:
    /// One death as listed: who and under which flag.
    struct Entry {
        std::string name;
        std::string flag;
    };

    /// Lifetime of a line in seconds.
    float DestroyTime = 3.0f;
    /// One death line (a template); copies become children of this panel.
    Ref<Object> panelItem;

    /// Adds a line for name and flag, last among the panel's children, for DestroyTime seconds.
    void AddDeath(std::string name, std::string flag);
    /// Every death added so far, in order (kept after the lines vanish).
    const std::vector<Entry>& Deaths() const { return deaths_; }

    void OnStart() override;

private:
    std::vector<Entry> deaths_;
};

}  // namespace echo::game
