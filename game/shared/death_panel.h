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

    /// The most deaths kept in Deaths() (the oldest go first), and the most lines shown at once.
    static constexpr std::size_t kMaxKeptDeaths = 64;
    static constexpr std::size_t kMaxShownLines = 6;

    /// Lifetime of a line in seconds.
    float DestroyTime = 3.0f;
    /// One death line (a template); copies become children of this panel.
    Ref<Object> panelItem;

    /// Adds a line for name and flag, last among the panel's children, for DestroyTime seconds; with
    /// kMaxShownLines already up, the oldest of them goes at once.
    void AddDeath(std::string name, std::string flag);
    /// The last kMaxKeptDeaths deaths added, in order (kept after the lines vanish).
    const std::vector<Entry>& Deaths() const { return deaths_; }

    void OnStart() override;

private:
    std::vector<Entry> deaths_;
    std::vector<Ref<Object>> lines_;  // the lines this panel added that may still show, oldest first
};

}  // namespace echo::game
