// The board routes of GhostService: leaderboards, the record holder's ghost, and the check of
// each upload against its level that decides whether a run may be on a board at all.

#include "platform/base/log.h"
#include "platform/json/writer.h"
#include "server/http/board_answer.h"
#include "server/http/ghost_service.h"
#include "server/http/query_string.h"
#include "server/store/log_throttle.h"
#include "server/validate/run_check.h"

namespace ghostd {
namespace {

constexpr int kDefaultBoardLimit = 20, kMaxBoardLimit = 100;

HttpResponse Json(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.SetBody(std::move(body));
    return response;
}

HttpResponse Error(int status, std::string_view message) {
    echo::json::Writer w;
    w.Char('{');
    w.Key("error", true);
    w.String(message);
    w.Char('}');
    return Json(status, w.Take());
}

}  // namespace

void GhostService::VerifyRun(NewGhost& ghost) {
    RunVerdict verdict = options_.levels ? CheckRun(ghost, *options_.levels)
                                         : RunVerdict{false, "no_level_facts", "ghostd runs without level facts"};
    ghost.verified = verdict.verified;
    ghost.reason = verdict.reason;
    if (!verdict.verified) {
        metrics_.RecordUnverified(verdict.reason);
        echo::LogInfo("ghostd: unverified run on " + ghost.mapid + ": " + verdict.reason + " (" + verdict.detail + ")");
    }
}

std::string GhostService::BoardVersion(const HttpRequest& request, std::string_view mapid) const {
    if (std::optional<std::string> asked = QueryParam(request.target, "level_version")) return *asked;
    const LevelFacts* level = options_.levels ? options_.levels->Find(mapid) : nullptr;
    return level ? level->version : std::string();
}

HttpResponse GhostService::ServeLeaderboard(const HttpRequest& request, std::string_view mapid) {
    if (!IsSafeName(mapid, options_.upload.maxIdChars)) return Error(404, "no such level");
    BoardQuery query;
    query.limit = QueryInt(request.target, "limit", kDefaultBoardLimit, 1, kMaxBoardLimit);
    if (std::optional<std::string> player = QueryParam(request.target, "around"); player && IsPlayerKey(*player)) {
        query.aroundHash = PlayerHash(*player);
    }
    if (std::optional<std::string> flag = QueryParam(request.target, "flag")) query.flag = *flag;
    auto board = store_.LevelBoard(std::string(mapid), BoardVersion(request, mapid));
    if (!board.ok()) {
        ErrorLog().Error("reading a board failed", "ghostd: reading a board failed: " + board.error().message);
        return Error(503, "ghost store unavailable");
    }
    return Json(200, LeaderboardJson(mapid, *board.value(), query));
}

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
    if (!meta.value()) return Error(404, "no record on level " + std::string(mapid));
    return Json(200, GhostEntryJson(*meta.value()));
}

}  // namespace ghostd
