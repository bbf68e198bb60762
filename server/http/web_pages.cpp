/*
 * Builds two complete HTML pages as strings: the list of levels and the page of one level. Each
 * page starts from the shared head, which leaves the head element open, then adds its title, opens
 * body and main, appends its content and ends with Tail, so the pieces form valid HTML only
 * together and in this order. Names, ids and flags pass through HtmlEscape on their way in, while
 * counts and times are formatted from numbers.
 */
#include "server/http/web_pages.h"

#include <cstdio>

namespace ghostd {
namespace {

// Limits the table rows only; the player count under the table still covers the whole board.
constexpr size_t kPageEntries = 20;

// One style for both pages: readable on a phone (no zoom needed at 390 px) and on a desktop.
constexpr const char* kHead =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<style>"
    "body{margin:0;font:17px/1.45 system-ui,sans-serif;background:#14201a;color:#eef3ee}"
    "main{max-width:760px;margin:0 auto;padding:16px}"
    "h1{font-size:1.6em;margin:.3em 0}h2{font-size:1.2em;margin:1.2em 0 .4em}"
    "a{color:#ffd166}ul.levels{list-style:none;padding:0}"
    "ul.levels li{margin:.4em 0;padding:.7em .9em;background:#213328;border-radius:8px}"
    "ul.levels a{display:block;text-decoration:none;font-weight:600}"
    "table{width:100%;border-collapse:collapse}td,th{padding:.45em .4em;text-align:left}"
    "tr:nth-child(even){background:#1b2a21}th{color:#a8c5b0;font-weight:600}"
    "td.time,th.time{text-align:right;font-variant-numeric:tabular-nums}"
    ".record{padding:.8em 1em;background:#3a2f12;border-radius:8px}"
    "img.deaths{width:100%;height:auto;border-radius:8px;image-rendering:pixelated}"
    ".muted{color:#a8c5b0}"
    "</style>";

void Tail(std::string& out) {
    out += "</main></body></html>\n";
}

}  // namespace

// Works in a single pass over the input, so an ampersand it writes is never escaped a second time.
// Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RunTimeText(int32_t ms) {
    char text[32];
    // A negative time is shown as 0:00.000. Minutes are not split into hours: 83456 gives 1:23.456
    // and 3600000 gives 60:00.000.
    const int32_t safe = ms < 0 ? 0 : ms;
    std::snprintf(text, sizeof text, "%d:%02d.%03d", safe / 60000, (safe / 1000) % 60, safe % 1000);
    return text;
}

std::string LevelsPage(const LevelCatalog& levels) {
    std::string out = kHead;
    out += "<title>Echo Run ghosts</title></head><body><main><h1>Echo Run</h1>";
    out += "<p class=\"muted\">Leaderboards, records and where runs fall, level by level.</p><ul class=\"levels\">";
    for (const std::string& mapid : levels.order) {
        const LevelFacts* level = levels.Find(mapid);
        // The level list's levels have a map picture; a test course has none and is not shown.
        if (!level || level->picture.empty()) continue;
        out += "<li><a href=\"/level/" + HtmlEscape(mapid) + "\">" + HtmlEscape(level->name) + "</a></li>";
    }
    out += "</ul>";
    Tail(out);
    return out;
}

std::string LevelPage(const LevelFacts& level, const Board& board, const DeathMap& deaths) {
    // Escaped once here, then reused in text and inside quoted attributes, where a raw quote would
    // end the attribute early.
    const std::string name = HtmlEscape(level.name), mapid = HtmlEscape(level.mapid);
    std::string out = kHead;
    out += "<title>" + name + " · Echo Run</title></head><body><main>";
    out += "<p><a href=\"/\">All levels</a></p><h1>" + name + "</h1>";
    out += "<h2>Record</h2>";
    if (board.empty()) {
        out += "<p class=\"record\">No one has finished this version of the level yet.</p>";
    } else {
        // The first row is taken as the record, so the caller must pass the board with the best
        // run in front.
        out += "<p class=\"record\"><strong>" + HtmlEscape(board.front().nick) + "</strong> (" +
               HtmlEscape(board.front().flag) + ") in <strong>" + RunTimeText(board.front().time) + "</strong></p>";
    }
    out += "<h2>Leaderboard</h2>";
    if (!board.empty()) {
        out += "<table><tr><th>#</th><th>Player</th><th>Flag</th><th class=\"time\">Time</th></tr>";
        // The rank is the row's position, so equal times still get different numbers.
        for (size_t i = 0; i < board.size() && i < kPageEntries; ++i) {
            const BoardRow& row = board[i];
            out += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + HtmlEscape(row.nick) + "</td><td>" +
                   HtmlEscape(row.flag) + "</td><td class=\"time\">" + RunTimeText(row.time) + "</td></tr>";
        }
        // A board of 57 rows shows 20 of them in the table and says 57 here.
        out += "</table><p class=\"muted\">" + std::to_string(board.size()) + " players on the board.</p>";
    } else {
        out += "<p class=\"muted\">The board is empty.</p>";
    }
    out += "<h2>Where runs end</h2><p class=\"muted\">" + std::to_string(deaths.runs) +
           " failed runs, counted on a 2 m grid.</p>";
    // Only the address goes into the page; the browser fetches the picture itself with a second
    // request. The width and height give it the 3:2 shape before the picture arrives, and the
    // stylesheet then scales it to the column.
    out += "<img class=\"deaths\" src=\"/deaths/" + mapid + ".png\" alt=\"Where runs on " + name +
           " ended, drawn over the level's map\" width=\"384\" height=\"256\">";
    Tail(out);
    return out;
}

}  // namespace ghostd
