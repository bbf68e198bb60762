// The board routes of GhostService: leaderboards, the record holder's ghost, and the check of
// each upload against its level that decides whether a run may be on a board at all.

#include "platform/base/log.h"
#include "platform/json/writer.h"
#include "server/http/board_answer.h"
#include "server/http/death_picture.h"
#include "server/http/ghost_service.h"
#include "server/http/query_string.h"
#include "server/http/web_pages.h"
#include "server/store/log_throttle.h"
#include "server/validate/run_check.h"

namespace ghostd {
namespace {

// The default applies when a request names no limit; the maximum bounds how many top entries one
// answer can carry.
constexpr int kDefaultBoardLimit = 20, kMaxBoardLimit = 100;

// Leaves contentType at HttpResponse's default; the handlers that send a picture or a page set
// their own.
HttpResponse Json(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.SetBody(std::move(body));
    return response;
}

// The message is sent to the client, so the handlers pass a fixed text here and put the store's
// own error message in the log.
HttpResponse Error(int status, std::string_view message) {
    echo::json::Writer w;
    w.Char('{');
    w.Key("error", true);
    w.String(message);
    w.Char('}');
    return Json(status, w.Take());
}

}  // namespace

// Does not refuse a run that fails: the verdict is applied to ghost, and an unverified one is also
// counted by reason and logged with its detail. Without level facts no run can be checked, so each
// one ends up unverified with the reason "no_level_facts".
void GhostService::VerifyRun(NewGhost& ghost, const echo::game::GhostData& record) {
    RunVerdict verdict = options_.levels ? CheckRun(ghost, record, *options_.levels)
                                         : RunVerdict{false, "no_level_facts", "ghostd runs without level facts"};
    ApplyVerdict(verdict, ghost);
    if (!verdict.verified) {
        metrics_.RecordUnverified(verdict.reason);
        echo::LogInfo("ghostd: unverified run on " + ghost.mapid + ": " + verdict.reason + " (" + verdict.detail + ")");
    }
}

// A level_version in the request wins, which lets a client ask for the board of another version of
// the level. Otherwise the version in the level facts is used, or an empty string when the level
// is not known. The handlers below all choose their board or death map through this, so they agree
// on the version.
std::string GhostService::BoardVersion(const HttpRequest& request, std::string_view mapid) const {
    if (std::optional<std::string> asked = QueryParam(request.target, "level_version")) return *asked;
    const LevelFacts* level = options_.levels ? options_.levels->Find(mapid) : nullptr;
    return level ? level->version : std::string();
}

HttpResponse GhostService::ServeLeaderboard(const HttpRequest& request, std::string_view mapid) {
    // Checked before the name is used for a store lookup or repeated in an error text.
    if (!IsSafeName(mapid, options_.upload.maxIdChars)) return Error(404, "no such level");
    BoardQuery query;
    query.limit = QueryInt(request.target, "limit", kDefaultBoardLimit, 1, kMaxBoardLimit);
    // A value that is not a player key is ignored instead of refused: aroundHash stays empty and
    // the answer has "you": null. The key is hashed because board rows identify players by
    // playerHash.
    if (std::optional<std::string> player = QueryParam(request.target, "around"); player && IsPlayerKey(*player)) {
        query.aroundHash = PlayerHash(*player);
    }
    // Not checked against a list of countries; a flag that no row carries gives an empty board
    // with total 0, not an error.
    if (std::optional<std::string> flag = QueryParam(request.target, "flag")) query.flag = *flag;
    auto board = store_.LevelBoard(std::string(mapid), BoardVersion(request, mapid));
    if (!board.ok()) {
        ErrorLog().Error("reading a board failed", "ghostd: reading a board failed: " + board.error().message);
        return Error(503, "ghost store unavailable");
    }
    return Json(200, LeaderboardJson(mapid, *board.value(), query));
}

// Works in two store reads: the board gives the id of its first row, which is the best run because
// boards are ordered by rank, and Meta then gives that ghost's entry.
HttpResponse GhostService::ServeRecord(const HttpRequest& request, std::string_view mapid) {
    if (!IsSafeName(mapid, options_.upload.maxIdChars)) return Error(404, "no such level");
    auto board = store_.LevelBoard(std::string(mapid), BoardVersion(request, mapid));
    if (!board.ok()) {
        ErrorLog().Error("reading a board failed", "ghostd: reading a board failed: " + board.error().message);
        return Error(503, "ghost store unavailable");
    }
    if (board.value()->empty()) return Error(404, "no record on level " + std::string(mapid));
    auto meta = store_.Meta(board.value()->front().id);
    if (!meta.ok()) {
        ErrorLog().Error("reading a ghost failed", "ghostd: reading the record failed: " + meta.error().message);
        return Error(503, "ghost store unavailable");
    }
    // The board can name a ghost for which Meta finds nothing; that is answered like an empty
    // board, and the check must come before the value is dereferenced.
    if (!meta.value()) return Error(404, "no record on level " + std::string(mapid));
    return Json(200, GhostEntryJson(*meta.value()));
}

// Serves two forms of one death map, chosen by the name's ending: "abc" gives JSON and "abc.png"
// gives the picture for level "abc".
HttpResponse GhostService::ServeDeaths(const HttpRequest& request, std::string_view name) {
    constexpr std::string_view kPng = ".png";
    // The strict comparison means a bare ".png" is not split into a picture request with an empty
    // level id. The match is case-sensitive, so "abc.PNG" is taken whole as a level id.
    const bool png = name.size() > kPng.size() && name.substr(name.size() - kPng.size()) == kPng;
    const std::string_view mapid = png ? name.substr(0, name.size() - kPng.size()) : name;
    if (!IsSafeName(mapid, options_.upload.maxIdChars)) return Error(404, "no such level");
    auto deaths = store_.LevelDeaths(std::string(mapid), BoardVersion(request, mapid));
    if (!deaths.ok()) {
        ErrorLog().Error("reading deaths failed", "ghostd: reading a death map failed: " + deaths.error().message);
        return Error(503, "ghost store unavailable");
    }
    if (!png) return Json(200, DeathMapJson(*deaths.value()));
    // Only the picture needs level facts, for the map frame and the picture's file name, so the
    // JSON form above also works for a level that is not in the catalog.
    const LevelFacts* level = options_.levels ? options_.levels->Find(mapid) : nullptr;
    if (!level) return Error(404, "no such level");
    auto picture = DeathPicture(*level, *deaths.value(), options_.picturesDir);
    if (!picture.ok()) return Error(500, "the death map could not be drawn");
    HttpResponse response;
    response.contentType = "image/png";
    // Built from the iterator range, so zero bytes inside the PNG are kept.
    response.SetBody(std::string(picture.value().begin(), picture.value().end()));
    return response;
}

HttpResponse GhostService::ServeHome(const HttpRequest&, std::string_view) {
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    // Without level facts the page is made from an empty catalog. The conditional yields a
    // temporary that lives until LevelsPage has returned.
    response.SetBody(LevelsPage(options_.levels ? *options_.levels : LevelCatalog{}));
    return response;
}

// The catalog lookup takes the place of the name check in the other handlers: an id that is not in
// the catalog never reaches the store, and from here on level->mapid is used.
HttpResponse GhostService::ServeLevelPage(const HttpRequest& request, std::string_view mapid) {
    const LevelFacts* level = options_.levels ? options_.levels->Find(mapid) : nullptr;
    if (!level) {
        HttpResponse missing;
        missing.status = 404;
        missing.contentType = "text/html; charset=utf-8";
        missing.SetBody(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>No such level</title></head>"
            "<body><p>No such level. <a href=\"/\">All levels</a></p></body></html>\n");
        return missing;
    }
    // Worked out once and used for both reads, so the board and the deaths on the page belong to
    // the same version of the level.
    const std::string version = BoardVersion(request, level->mapid);
    auto board = store_.LevelBoard(level->mapid, version);
    auto deaths = store_.LevelDeaths(level->mapid, version);
    if (!board.ok() || !deaths.ok()) return Error(503, "ghost store unavailable");
    HttpResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.SetBody(LevelPage(*level, *board.value(), *deaths.value()));
    return response;
}

}  // namespace ghostd
