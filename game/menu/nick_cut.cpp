/*
 * Measures UTF-8 text in UTF-16 units and cuts it between characters.
 */
#include "game/menu/nick_cut.h"

#include "platform/ui/utf8.h"

namespace echo::game {

std::string CutToTextUnits(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0, pos = 0;
    while (pos < utf8.size()) {
        std::size_t next = pos;
        const char32_t cp = Utf8Next(utf8, next);
        const std::size_t width = cp > 0xFFFF ? 2 : 1;
        // With 15 of 16 units used, a two-unit character would make 17, so the result ends before
        // it.
        if (units + width > maxUnits) break;
        units += width;
        pos = next;
    }
    return std::string(utf8.substr(0, pos));
}

}  // namespace echo::game
