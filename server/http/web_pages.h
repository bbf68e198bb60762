#pragma once
// ghostd's own small web pages, drawn on the server as plain HTML (no script): the list of levels
// and one level's board, record holder and death map. Every text from players is escaped.

#include <string>
#include <string_view>

#include "server/store/ghost_store.h"
#include "server/validate/level_facts.h"

namespace ghostd {

/// text with &, <, >, " and ' written as HTML character references.
std::string HtmlEscape(std::string_view text);

/// A run time in milliseconds as "m:ss.mmm".
std::string RunTimeText(int32_t ms);

/// GET /: every level of the level list (those with a map picture), in its order, each linking to
/// its page.
std::string LevelsPage(const LevelCatalog& levels);

/// GET /level/<mapid>: the level's board (top entries), its record and its death map picture.
std::string LevelPage(const LevelFacts& level, const Board& board, const DeathMap& deaths);

}  // namespace ghostd
