/*
 * Turns board rows and ghost metadata from the store into JSON text. LeaderboardJson first narrows
 * the board to the rows asked for and then takes each rank from a row's position in that list, so
 * it relies on the board arriving already sorted. GhostEntryJson instead fills a GhostDoc and lets
 * the record serialiser write it. Neither touches the store or keeps state.
 */
#include "server/http/board_answer.h"

#include <chrono>
#include <vector>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "platform/json/writer.h"

namespace ghostd {
namespace {

void WriteEntry(echo::json::Writer& w, size_t rank, const BoardRow& row) {
    w.Char('{');
    w.Key("rank", true);
    w.Int(static_cast<int64_t>(rank));
    w.Key("nick", false);
    w.String(row.nick);
    w.Key("flag", false);
    w.String(row.flag);
    w.Key("time", false);
    w.Int(row.time);
    w.Key("filename", false);
    w.String(GhostFileName(row.id));
    w.Char('}');
}

}  // namespace

// Keeps pointers into board rather than copies, so board must stay unchanged until the text is
// built.
std::string LeaderboardJson(std::string_view mapid, const Board& board, const BoardQuery& query) {
    std::vector<const BoardRow*> rows;
    rows.reserve(board.size());
    for (const BoardRow& row : board) {
        if (query.flag.empty() || row.flag == query.flag) rows.push_back(&row);
    }
    // An index equal to rows.size() means "player not found"; the neighbours and the "you" object
    // below both test for it.
    size_t you = rows.size();
    if (!query.aroundHash.empty()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->playerHash == query.aroundHash) {
                you = i;
                break;
            }
        }
    }
    // The lower bound of 1 also keeps the commas right: with any row present the first loop writes
    // at least one entry, so the second loop can always put a comma first.
    const size_t top = std::min(rows.size(), static_cast<size_t>(std::max(query.limit, 1)));
    echo::json::Writer w;
    w.Char('{');
    w.Key("mapid", true);
    w.String(mapid);
    w.Key("entries", false);
    w.Char('[');
    for (size_t i = 0; i < top; ++i) {
        if (i) w.Char(',');
        WriteEntry(w, i + 1, *rows[i]);
    }
    if (you < rows.size()) {
        // The player's neighbours follow the top, in rank order, each once.
        const size_t from = you > kAroundEntries ? you - kAroundEntries : 0;
        const size_t to = std::min(rows.size(), you + kAroundEntries + 1);
        // Starting at top avoids repeating entries. With 10 rows, limit 3 and the player at rank 7
        // (index 6), ranks 1 to 3 are followed by 5 to 9; at rank 4 the window would begin at rank
        // 2, but only 4 to 6 are added.
        for (size_t i = std::max(from, top); i < to; ++i) {
            if (i) w.Char(',');
            WriteEntry(w, i + 1, *rows[i]);
        }
    }
    w.Char(']');
    w.Key("you", false);
    if (you < rows.size()) {
        w.Char('{');
        w.Key("rank", true);
        w.Int(static_cast<int64_t>(you + 1));
        w.Key("time", false);
        w.Int(rows[you]->time);
        w.Char('}');
    } else {
        w.Null();
    }
    w.Key("total", false);
    // Counts every row that passed the flag filter, not just the entries written above.
    w.Int(static_cast<int64_t>(rows.size()));
    w.Char('}');
    return w.Take();
}

std::string GhostEntryJson(const GhostMeta& meta) {
    echo::game::GhostDoc doc;
    doc._id = std::to_string(meta.id);
    doc.id = std::to_string(meta.id);
    doc.ip = "";  // addresses are kept for abuse handling only, never served
    doc.dt = echo::game::FormatGhostDate(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(meta.uploadedAtMs)));
    doc.nick = meta.nick;
    doc.mapname = meta.mapname;
    doc.mapid = meta.mapid;
    doc.type = meta.type;
    // Numbers are text in this document, unlike the leaderboard, where time is a JSON number.
    doc.time = std::to_string(meta.time);
    doc.len = std::to_string(meta.len);
    doc.version = meta.version;
    doc.filename = meta.filename;
    return echo::json::ToJson(doc);
}

}  // namespace ghostd
