#include "game/menu/settings_canvas.h"

#include <random>

#include "game/preference_keys.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

std::string SettingsCanvas::GenerateNick() {
    static std::mt19937 engine{std::random_device{}()};
    // The upper bound is exclusive: 99999 itself is never drawn.
    std::uniform_int_distribution<int> number(10000, 99998);
    return "Player" + std::to_string(number(engine));
}

std::string SettingsCanvas::playerNick() {
    PreferencesStore& store = PreferencesStore::Current();
    std::string nick = store.GetString(kPlayerNickKey);
    if (!nick.empty())
        return nick;
    nick = GenerateNick();
    StoreTextAndSave(kPlayerNickKey, nick);
    return nick;
}

void SettingsCanvas::playerNick(std::string_view value) {
    StoreTextAndSave(kPlayerNickKey, value);
}

}  // namespace echo::game
