/*
 * Answers the HTTP requests of the ghost service. A request enters through HandleAsync, which
 * sends store reads to one queue and uploads to another, and answers the rest on the calling
 * thread through Handle; Finish then counts and logs the response before it goes out. Uploads are
 * checked by CheckUpload, inserted by the store and answered by UploadStored. Served bodies are
 * shared immutable strings kept in caches: lists go by the store's list version and are rebuilt
 * when it moves on, while file texts and packed forms are kept by ghost id, as a stored ghost does
 * not change.
 */
#include "server/http/ghost_service.h"

#include <sched.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "game/record/ghost_messages.h"
#include "game/record/ghost_pack.h"
#include "game/record/upload_pack.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "platform/json/writer.h"
#include "server/http/ascii_case.h"
#include "server/http/query_string.h"
#include "server/store/log_throttle.h"

namespace ghostd {

// The ghost list as sent, for one snapshot version of the store's list.
struct GhostService::ListBodies {
    // The store's list version these bodies were built from, or 0 when there was no snapshot.
    // Readers compare it with the current version to tell whether the bodies are stale.
    uint64_t version = 0;
    std::shared_ptr<const std::string> plain;
    std::shared_ptr<const std::string> gzip;  // null when compression failed
};

namespace {

// The bytes of an unpacked upload's texts: its JSON form is at least as long.
size_t PayloadBytes(const echo::game::UploadPayload& p) {
    return p.nick.size() + p.flag.size() + p.mapname.size() + p.mapid.size() + p.type.size() + p.version.size() +
           p.ghost.size() + p.player.size() + p.level_version.size() + p.run_id.size();
}

HttpResponse JsonAnswer(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.SetBody(std::move(body));
    return response;
}

HttpResponse JsonError(int status, std::string_view message) {
    echo::json::Writer w;
    w.Char('{');
    w.Key("error", true);
    w.String(message);
    w.Char('}');
    return JsonAnswer(status, w.Take());
}

HttpResponse MethodNotAllowed(std::string_view allow) {
    HttpResponse response = JsonError(405, "method not allowed");
    response.headers.emplace_back("Allow", std::string(allow));
    return response;
}

// Strips spaces and tabs only and returns a view into s, so the result lives no longer than the
// text behind s. Blank input gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "<digits>.json" with 1..19 digits, and the id it names; the file route serves nothing else.
std::optional<int64_t> FileId(std::string_view name) {
    constexpr std::string_view kSuffix = ".json";
    if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - kSuffix.size());
    // 19 digits is the length of the largest int64_t, 9223372036854775807, but not every 19-digit
    // number fits: from_chars reports 9999999999999999999 as out of range and the name is refused.
    // Leading zeros pass, so "007.json" names ghost 7.
    if (digits.empty() || digits.size() > 19) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

// The names a request for several files asks for: the first, then those of "with" (separated by
// commas), each once, at most kMaxPackedFiles in all.
std::vector<std::string_view> NamesAsked(std::string_view first, std::string_view with) {
    // The views point into first and with, so the text behind both must outlive the result. With
    // room for them, first "1.json" and with "2.json,1.json,,3.json" give 1.json, 2.json, an empty
    // name and 3.json; the empty one takes a place, but FileId turns it down later.
    std::vector<std::string_view> names{first};
    while (!with.empty() && names.size() < echo::game::kMaxPackedFiles) {
        const size_t comma = with.find(',');
        const std::string_view name = with.substr(0, comma);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        with = comma == std::string_view::npos ? std::string_view() : with.substr(comma + 1);
    }
    return names;
}

// The extra names of a request for several packed files, or nullopt for a request of one file.
std::optional<std::string> SeveralAsked(const HttpRequest& request) {
    // Several files travel only as one gzip-compressed pack, so a client that takes no gzip or
    // does not say pack=1 is treated as asking for the first file alone, and its "with" is
    // ignored.
    if (!AcceptsGzip(request.acceptEncoding) || QueryParam(request.target, "pack") != "1") return std::nullopt;
    std::optional<std::string> with = QueryParam(request.target, "with");
    if (!with || with->empty()) return std::nullopt;
    return with;
}

std::string UploadAnswer(const std::string& ip, std::string_view res, const std::string& map, const std::string& nick,
                         std::string_view error) {
    echo::game::ResultGhostUpload answer;
    answer.ip = ip;
    answer.res = std::string(res);
    answer.map = map;
    answer.nick = nick;
    answer.error = std::string(error);
    return echo::json::ToJson(answer);
}

// Methods from clients go to the log only as a known word, so a log line never carries their text.
std::string_view MethodWord(std::string_view method) {
    // The match is exact, so "get" becomes OTHER. The views returned point at string literals and
    // stay valid after the request is gone.
    for (std::string_view known : {"GET", "POST", "HEAD", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
        if (method == known) return known;
    }
    return method.empty() ? "-" : "OTHER";
}

}  // namespace

// Upload threads for a setting of 0: half the cores this process may run on, at least one.
static int UploadThreads(int setting) {
    if (setting > 0) return setting;
    cpu_set_t cores;
    // The affinity mask respects a process pinned to some of the cores. hardware_concurrency is
    // the fallback and may give 0, which the max turns into one thread. Eight cores give 4
    // threads, one core gives max(1, 0) = 1.
    const int count = sched_getaffinity(0, sizeof cores, &cores) == 0
                          ? CPU_COUNT(&cores)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, count / 2);
}

// Tells services apart in the threads' list caches (an address may be reused by the next one).
static uint64_t NextInstance() {
    static std::atomic<uint64_t> next{0};
    // Counting starts at 1, so the 0 in a thread's fresh cache entry matches no service.
    return ++next;
}

// Goes through the header item by item and returns true at the first gzip, x-gzip or * that is not
// refused by a zero weight. "br, gzip;q=0.5" passes, since the 5 is neither a zero nor a dot;
// "gzip;q=0.0" has nothing else and is refused. An empty header gives false, so such a client gets
// plain text.
bool AcceptsGzip(std::string_view header) {
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const size_t semi = item.find(';');
        const std::string_view coding = Trim(item.substr(0, semi));
        if (!EqualsIgnoreCase(coding, "gzip") && !EqualsIgnoreCase(coding, "x-gzip") && coding != "*") continue;
        bool refused = false;
        if (semi != std::string_view::npos) {
            std::string_view params = item.substr(semi + 1);
            while (!params.empty()) {
                const size_t next = params.find(';');
                std::string_view param = Trim(params.substr(0, next));
                params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
                if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                    std::string_view q = Trim(param.substr(2));
                    refused = q.find_first_not_of("0.") == std::string_view::npos;  // q=0, q=0.0, ...
                }
            }
        }
        if (!refused) return true;
    }
    return false;
}

// packedFiles_ gets a quarter of the budget of the plain texts: 64 MiB of texts goes with 16 MiB
// of packed forms. Reads and uploads have separate queues, so a pile of uploads waiting to be
// checked does not take the threads that reads wait for.
GhostService::GhostService(GhostStore& store, ServiceOptions options, MonotonicClock clock)
    : store_(store),
      options_(options),
      limiter_(options.uploadsPerMinute, std::move(clock)),
      metrics_(MetricNames(Routes())),
      plainTexts_(options.plainCacheBytes),
      packedFiles_(options.plainCacheBytes / 4),
      instance_(NextInstance()),
      storeQueue_(std::make_unique<StoreQueue>(options.storeThreads, options.storeQueue)),
      uploadQueue_(std::make_unique<StoreQueue>(UploadThreads(options.uploadThreads), options.uploadQueue)) {}

GhostService::~GhostService() = default;

// Unmatched paths share the one "other" metric, so made-up paths add no metric names of their own.
GhostService::Found GhostService::Find(const HttpRequest& request) const {
    Found found;
    found.match = MatchRoute(Routes(), request.method, PathOf(request.target));
    found.metric = metrics_.Slot(found.match.route ? found.match.route->metric : "other");
    return found;
}

// Runs one request to its answer on the calling thread. A request that arrives with rejectStatus
// set does not reach its handler: it is answered from its status and reason, in the route's own
// shape where the route has a refusal. A handler may block on the store, which is why HandleAsync
// puts such requests on a queue first.
HttpResponse GhostService::Handle(const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    const Found found = Find(request);
    HttpResponse response;
    if (request.rejectStatus != 0) {
        const RouteSpec* route = found.match.route;
        response = route && route->refusal ? (this->*route->refusal)(request)
                                           : JsonError(request.rejectStatus, request.rejectReason);
    } else {
        response = Dispatch(request, found);
    }
    Finish(request, found.metric, start, response);
    return response;
}

// Only 413 and 503 have reasons of their own in the metrics; other statuses are counted as
// bad_request, while the client still gets the original status and reason text.
HttpResponse GhostService::RefuseUpload(const HttpRequest& request) {
    // Uploads are answered in the upload answer's shape, refused ones too.
    metrics_.RecordRejection(request.rejectStatus == 413   ? "body_too_large"
                             : request.rejectStatus == 503 ? "server_busy"
                                                           : "bad_request");
    const std::string ip = options_.echoClientIp ? request.clientIp : std::string();
    return JsonAnswer(request.rejectStatus, UploadAnswer(ip, "rejected", "", "", request.rejectReason));
}

// Decides whether HandleAsync must move a read off the calling thread. MethodAllowed is asked
// before route is dereferenced, as an unknown path has no route. Writes give false because
// HandleAsync has a path of its own for them; a read with an inMemory check goes to the queue only
// when that check says no.
bool GhostService::NeedsDatabase(const HttpRequest& request, const Found& found) {
    if (request.rejectStatus != 0 || !found.match.MethodAllowed()) return false;
    const RouteSpec& route = *found.match.route;
    if (route.store != StoreUse::Reads) return false;
    return !route.inMemory || !(this->*route.inMemory)(request, found.match.rest);
}

// Mirrors the lookups of ServeFile and PackedFiles without asking the database, and has to be kept
// in step with them: a file wrongly called in memory would have its store read run on the calling
// thread.
bool GhostService::FileInMemory(const HttpRequest& request, std::string_view name) {
    if (const std::optional<std::string> with = SeveralAsked(request)) {
        for (std::string_view asked : NamesAsked(name, *with)) {
            const std::optional<int64_t> id = FileId(asked);
            // A name that is no file id needs no store, so it does not count against the group;
            // one valid id outside memory sends the whole request to the queue.
            if (id && !store_.CachedFile(*id)) return false;
        }
        return true;
    }
    const std::optional<int64_t> id = FileId(name);
    if (!id) return true;  // answered 404 at once
    // An unpacked text helps only clients without gzip. The others need the compressed bytes, so
    // for them the store's own cache decides.
    if (!AcceptsGzip(request.acceptEncoding) && plainTexts_.Get(*id)) return true;
    return store_.CachedFile(*id).has_value();
}

// Each path ends in a call of reply: from a store thread, from an upload thread or the store's
// insert callback, or from here at once. The queued jobs hold this as a plain pointer, so the
// service must outlive them.
void GhostService::HandleAsync(HttpRequest request, HttpReply reply) {
    const Found found = Find(request);
    if (NeedsDatabase(request, found)) {
        // The token is taken before queueing, so the wait in the queue is part of what database_
        // sees. A job the queue turns down never reached the database, so its token is forgotten
        // rather than finished as a failure.
        const uint64_t token = database_.Begin();
        // request and reply are captured by copy because both are still needed below when the
        // queue is full.
        auto job = [this, token, request, reply]() {
            HttpResponse response = Handle(request);
            // 503 is what the read handlers answer when the store fails. A 404 or 500 says
            // something about the ghost, not the database, and counts as a success here.
            database_.Finish(token, response.status != 503);
            reply(std::move(response));
        };
        if (storeQueue_->Submit(std::move(job))) return;
        database_.Forget(token);
        const auto start = std::chrono::steady_clock::now();
        metrics_.RecordRejection("store_busy");
        HttpResponse busy = JsonError(503, "ghost store busy; try again");
        busy.headers.emplace_back("Retry-After", "1");
        Finish(request, found.metric, start, busy);
        return reply(std::move(busy));
    }
    const RouteSpec* route = found.match.route;
    // What is answered on the calling thread: refused requests, unknown paths and methods, routes
    // that do not use the store, and reads found in memory. route is null for an unknown path, so
    // MethodAllowed has to be tested before route->store.
    if (request.rejectStatus != 0 || !found.match.MethodAllowed() || route->store != StoreUse::Writes ||
        !route->commit) {
        return reply(Handle(request));
    }
    // Parsing, checking and compressing an upload run on the upload threads: the loop goes back
    // to moving bytes at once.
    const size_t metric = found.metric;
    const RouteSpec::Commit commit = route->commit;
    // Moved, not copied, as an upload body can be large. The shared pair keeps request and reply
    // reachable when Submit refuses the job and the busy answer must be sent from here.
    auto job = std::make_shared<std::pair<HttpRequest, HttpReply>>(std::move(request), std::move(reply));
    if (uploadQueue_->Submit(
            [this, job, metric, commit] { (this->*commit)(std::move(job->first), metric, std::move(job->second)); })) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    metrics_.RecordRejection("server_busy");
    const std::string ip = options_.echoClientIp ? job->first.clientIp : std::string();
    HttpResponse busy = JsonAnswer(503, UploadAnswer(ip, "rejected", "", "", "the server is busy; try again"));
    busy.headers.emplace_back("Retry-After", "1");
    Finish(job->first, metric, start, busy);
    job->second(std::move(busy));
}

// Runs on an upload thread: checks the upload, hands the ghost to the store and leaves the answer
// to the callback. start travels into that callback, so the measured time covers checking and
// storing, but not the wait in the upload queue.
void GhostService::CommitUpload(HttpRequest request, size_t metric, HttpReply reply) {
    const auto start = std::chrono::steady_clock::now();
    NewGhost ghost;
    if (std::optional<HttpResponse> refused = CheckUpload(request, ghost)) {
        Finish(request, metric, start, *refused);
        return reply(std::move(*refused));
    }
    // What the answer needs outlives the request body, which is dropped here.
    request.body.clear();
    request.body.shrink_to_fit();
    // ghost is moved into the store below, so the two fields that a failure answer repeats are
    // copied first.
    NewGhost summary;
    summary.mapid = ghost.mapid;
    summary.nick = ghost.nick;
    ghost.gate = request.commitGate;
    const uint64_t token = database_.Begin();
    store_.InsertAsync(std::move(ghost), [this, request = std::move(request), summary = std::move(summary), start,
                                          metric, token, reply = std::move(reply)](echo::Result<GhostMeta> stored) {
        database_.Finish(token, stored.ok());
        HttpResponse response = UploadStored(request, summary, stored);
        Finish(request, metric, start, response);
        reply(std::move(response));
    });
}

// Must run before the response is handed to reply, since the callers move it away there and its
// status and size would be lost.
void GhostService::Finish(const HttpRequest& request, size_t metric, std::chrono::steady_clock::time_point start,
                          const HttpResponse& response) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A hang-up has no status to count; its rejection reason counts it.
    if (!response.hangUp) metrics_.RecordRequest(metric, response.status, seconds);
    if (options_.accessLog) {
        // snprintf cuts a longer line at 159 characters. The precision arguments are needed
        // because a string_view need not end in a zero byte. The line names the metric instead of
        // the path, so it carries no text from the client.
        char line[160];
        const std::string_view method = MethodWord(request.method);
        const std::string_view name = metrics_.SlotName(metric);
        std::snprintf(line, sizeof line, "access %.*s %.*s %d %zu B %.2f ms", static_cast<int>(method.size()),
                      method.data(), static_cast<int>(name.size()), name.data(), response.status, response.BodySize(),
                      seconds * 1000.0);
        echo::LogInfo(line);
    }
}

HttpResponse GhostService::Dispatch(const HttpRequest& request, const Found& found) {
    if (!found.match.route) {
        // The same few bytes for every unknown path, made once.
        static const HttpResponse notFound = JsonError(404, "not found");
        return notFound;
    }
    if (!found.match.MethodAllowed()) return MethodNotAllowed(found.match.allow);
    return (this->*found.match.route->handler)(request, found.match.rest);
}

std::shared_ptr<const GhostService::ListBodies> GhostService::CurrentList() {
    // Each loop thread keeps the bodies it served last: while the store's list has not changed,
    // a list request takes no lock shared with the other threads.
    struct Served {
        uint64_t service = 0;
        std::shared_ptr<const ListBodies> bodies;
    };
    thread_local Served served;
    const uint64_t version = store_.ListVersion();
    // All three tests matter: the service number because thread_local data can outlast a service
    // and is shared by those running on the same thread, bodies because a fresh entry has none,
    // and the version because the store's list moves on.
    if (served.service == instance_ && served.bodies && served.bodies->version == version) return served.bodies;
    std::shared_ptr<const ListBodies> bodies = BuildList();
    served = {instance_, bodies};
    return bodies;
}

namespace {

// The list's entries in full, as the route documents them.
echo::game::ResultGetGhosts FullList(const std::vector<const GhostMeta*>& ghosts,
                                     const std::vector<std::string>& nicks) {
    echo::game::ResultGetGhosts result;
    result.res = "ok";
    result.ghosts.reserve(ghosts.size());
    for (const GhostMeta* meta : ghosts) {
        echo::game::GhostDoc doc;
        doc._id = std::to_string(meta->id);
        doc.id = std::to_string(meta->id);
        doc.ip = "";  // addresses are kept for abuse handling only, never served
        doc.dt = echo::game::FormatGhostDate(
            std::chrono::system_clock::time_point(std::chrono::milliseconds(meta->uploadedAtMs)));
        doc.nick = meta->nick;
        doc.mapname = meta->mapname;
        doc.mapid = meta->mapid;
        doc.type = meta->type;
        doc.time = std::to_string(meta->time);
        doc.len = std::to_string(meta->len);
        doc.version = meta->version;
        doc.filename = meta->filename;
        result.ghosts.push_back(std::move(doc));
    }
    result.nicks = nicks;
    return result;
}

}  // namespace

// Builds both forms once, so that requests for the same list share them by pointer. A failed
// compression leaves gzip null, and ServeList then falls back to the plain text. The GhostMeta
// pointers are borrowed and used only during the call.
std::shared_ptr<const GhostService::ListBodies> GhostService::Encode(uint64_t version,
                                                                     const std::vector<const GhostMeta*>& ghosts,
                                                                     const std::vector<std::string>& nicks,
                                                                     bool brief) {
    std::string plain;
    if (brief) {
        echo::game::ResultGetBriefGhosts result{"ok", {}, nicks};
        for (const GhostMeta* meta : ghosts)
            result.ghosts.push_back({meta->nick, meta->mapid, std::to_string(meta->time), meta->filename});
        plain = echo::json::ToJson(result);
    } else {
        plain = echo::json::ToJson(FullList(ghosts, nicks));
    }
    auto bodies = std::make_shared<ListBodies>();
    bodies->version = version;
    bodies->plain = std::make_shared<const std::string>(std::move(plain));
    if (auto packed = GzipCompress(*bodies->plain); packed.ok()) {
        bodies->gzip = std::make_shared<const std::string>(std::move(packed.value()));
    }
    return bodies;
}

// The lock is held only to look up and to store, not while encoding, which can take long for a
// full list. snapshot has to stay alive until Encode is done, since ghosts holds pointers into it.
std::shared_ptr<const GhostService::ListBodies> GhostService::BuildList() {
    std::shared_ptr<const ListSnapshot> snapshot = store_.List();
    {
        std::lock_guard lock(listMutex_);
        if (list_ && snapshot && list_->version == snapshot->version) return list_;
    }
    std::vector<const GhostMeta*> ghosts;
    if (snapshot) {
        for (const GhostMeta& meta : snapshot->ghosts) ghosts.push_back(&meta);
    }
    std::shared_ptr<const ListBodies> bodies =
        Encode(snapshot ? snapshot->version : 0, ghosts, snapshot ? snapshot->nicks : std::vector<std::string>());
    std::lock_guard lock(listMutex_);
    // Two threads may build the same version at once; keep whichever is newest.
    if (!list_ || list_->version <= bodies->version) list_ = bodies;
    // list_ may be another thread's newer build instead of bodies: a thread that encoded version 7
    // while another stored version 8 returns the 8.
    return list_;
}

// Like BuildList, but for one level and cached by every input that shapes the body: mapid "a",
// version "2", limit 20 and brief make a key of the lines a, 2, 20 and brief. An entry of an older
// list version stays in the map until its key is asked for again or the map is cleared.
std::shared_ptr<const GhostService::ListBodies> GhostService::LevelList(const std::string& mapid,
                                                                        const std::string& levelVersion, int limit,
                                                                        bool brief) {
    // A handful of spare nicknames is all a level's few ghosts can use.
    constexpr size_t kLevelNicks = 4;
    constexpr size_t kMaxLevelLists = 512;
    std::shared_ptr<const ListSnapshot> snapshot = store_.List();
    const uint64_t version = snapshot ? snapshot->version : 0;
    const std::string key = mapid + '\n' + levelVersion + '\n' + std::to_string(limit) + (brief ? "\nbrief" : "");
    {
        std::lock_guard lock(listMutex_);
        auto found = levelLists_.find(key);
        if (found != levelLists_.end() && found->second->version == version) return found->second;
    }
    std::vector<const GhostMeta*> ghosts;
    std::vector<std::string> nicks;
    if (snapshot) {
        for (const GhostMeta& meta : snapshot->ghosts) {
            // Ghosts are taken in snapshot order, so the limit keeps the first matches of that
            // order. limit must not be negative: the cast would turn it into a huge bound.
            if (ghosts.size() >= static_cast<size_t>(limit)) break;
            // Ghosts of another version ran a course that is no more; those sent without one (older
            // games, records sent again by hand) are of no known version and still race.
            const bool otherVersion =
                !levelVersion.empty() && !meta.levelVersion.empty() && meta.levelVersion != levelVersion;
            if (meta.mapid != mapid || otherVersion) continue;
            ghosts.push_back(&meta);
        }
        // The min keeps the range inside a snapshot that has fewer than four nicknames.
        nicks.assign(snapshot->nicks.begin(), snapshot->nicks.begin() + std::min(kLevelNicks, snapshot->nicks.size()));
    }
    std::shared_ptr<const ListBodies> bodies = Encode(version, ghosts, nicks, brief);
    std::lock_guard lock(listMutex_);
    // The key holds text from the query, so the number of entries needs a bound. Clearing costs
    // later requests a rebuild, while answers still being sent keep their bodies through their own
    // shared_ptr.
    if (levelLists_.size() >= kMaxLevelLists) levelLists_.clear();
    // A slow thread may put an older version over a newer one here. The version test above then
    // misses, and the next request builds the list again.
    levelLists_[key] = bodies;
    return bodies;
}

HttpResponse GhostService::ServeList(const HttpRequest& request, std::string_view) {
    // The game asks for its own level's ghosts; a list request without a level gets them all.
    std::optional<std::string> mapid = QueryParam(request.target, "mapid");
    std::shared_ptr<const ListBodies> list;
    // A mapid that is absent or fails the name check gets the full list rather than an error.
    if (mapid && IsSafeName(*mapid, options_.upload.maxIdChars)) {
        const std::string levelVersion = QueryParam(request.target, "level_version").value_or("");
        // brief=1: each entry with only what the game reads (nick, mapid, time, filename).
        const bool brief = QueryParam(request.target, "brief") == "1";
        list = LevelList(*mapid, levelVersion, QueryInt(request.target, "limit", 20, 1, 100), brief);
    } else {
        list = CurrentList();
    }
    HttpResponse response;
    // The body depends on Accept-Encoding, so a cache on the way has to keep the gzip and plain
    // forms apart.
    response.varyAcceptEncoding = true;
    if (list->gzip && AcceptsGzip(request.acceptEncoding)) {
        response.contentEncoding = "gzip";
        response.body = list->gzip;
    } else {
        response.body = list->plain;
    }
    return response;
}

// Goes from the cheapest source to the dearest: the unpacked text in memory, then the store's
// cached file, then the database. From the stored gzip it answers with the packed form, the gzip
// itself or the unpacked text, depending on what the client accepts and asks for.
HttpResponse GhostService::ServeFile(const HttpRequest& request, std::string_view name) {
    // The name is checked against the one shape the service makes; it never becomes a path.
    if (const std::optional<std::string> with = SeveralAsked(request)) {
        // nullopt means that no pack could be made; the request then goes on as one for the first
        // name alone.
        if (std::optional<HttpResponse> several = PackedFiles(name, *with)) return std::move(*several);
    }
    std::optional<int64_t> id = FileId(name);
    if (!id) return JsonError(404, "no such ghost file");
    const bool gzip = AcceptsGzip(request.acceptEncoding);
    HttpResponse response;
    response.varyAcceptEncoding = true;
    // Stored ghosts never change, so a text once unpacked is served as it is.
    if (!gzip) {
        if (std::shared_ptr<const std::string> text = plainTexts_.Get(*id)) {
            response.body = std::move(text);
            return response;
        }
    }
    // What is in memory is served without asking the store's database at all.
    std::optional<ghostd::GhostFile> inMemory = store_.CachedFile(*id);
    echo::Result<std::optional<ghostd::GhostFile>> file =
        inMemory ? echo::Result<std::optional<ghostd::GhostFile>>(std::move(inMemory)) : store_.File(*id);
    // A failed read is 503, as the ghost may well exist; a read that worked but found nothing is
    // 404. HandleAsync relies on this split to judge the state of the database.
    if (!file.ok()) {
        ErrorLog().Error("reading a ghost failed",
                         "ghostd: reading ghost " + std::to_string(*id) + " failed: " + file.error().message);
        return JsonError(503, "ghost store unavailable");
    }
    if (!file.value() || !file.value()->gzip) return JsonError(404, "no such ghost file");
    if (gzip && QueryParam(request.target, "pack") == "1") {
        // Null means that this ghost has no packed form. The stored gzip is then sent below
        // without the pack content type, which tells the client what it got.
        if (std::shared_ptr<const std::string> packed = PackedFile(*id, *file.value()->gzip)) {
            response.contentType = std::string(echo::game::kGhostPackType);
            response.contentEncoding = "gzip";
            response.body = std::move(packed);
            return response;
        }
    }
    if (gzip) {
        response.contentEncoding = "gzip";
        response.body = file.value()->gzip;
        return response;
    }
    echo::Result<std::string> text = GzipDecompress(*file.value()->gzip);
    if (!text.ok()) {
        echo::LogError("ghostd: ghost " + std::to_string(*id) + " is damaged: " + text.error().message);
        return JsonError(500, "stored ghost is damaged");
    }
    auto plain = std::make_shared<const std::string>(std::move(text.value()));
    // Kept so that the next client without gzip skips both the store and the unpacking.
    plainTexts_.Put(*id, plain);
    response.body = std::move(plain);
    return response;
}

// Returns the packed form of a ghost as gzip, or null when it has none. Both outcomes are cached
// under the id alone, which holds only because a stored ghost keeps its bytes.
std::shared_ptr<const std::string> GhostService::PackedFile(int64_t id, const std::string& gzip) {
    if (std::shared_ptr<const std::string> packed = packedFiles_.Get(id)) return packed->empty() ? nullptr : packed;
    // Packed only when unpacking gives the stored text back byte for byte; else "" remembers that
    // this ghost goes as it is.
    std::string packedGzip;
    if (echo::Result<std::string> text = GzipDecompress(gzip); text.ok()) {
        auto record = echo::json::FromJson<echo::game::GhostData>(*text);
        // Parsing the text and writing it again must reproduce it exactly. Other spacing, or a
        // field that GhostData lacks, would be lost in the packed form, so such a ghost is left
        // unpacked.
        if (record.ok() && echo::json::ToJson(*record) == *text) {
            if (auto packed = GzipCompress(echo::game::PackGhost(*record)); packed.ok())
                packedGzip = std::move(*packed);
        }
    }
    auto stored = std::make_shared<const std::string>(std::move(packedGzip));
    packedFiles_.Put(id, stored);
    return stored->empty() ? nullptr : stored;
}

// Each packed form is taken out of its own gzip and the raw pieces are compressed together, as the
// answer is a single gzip body. Each piece carries the name it was asked for by, so a client can
// tell which ones are absent.
std::optional<HttpResponse> GhostService::PackedFiles(std::string_view first, std::string_view with) {
    std::vector<echo::game::PackedGhostFile> files;
    for (std::string_view name : NamesAsked(first, with)) {
        // A file left out (not stored, unreadable, not packable) is asked for alone and gets the
        // answer of its own.
        const std::optional<int64_t> id = FileId(name);
        if (!id) continue;
        std::optional<ghostd::GhostFile> inMemory = store_.CachedFile(*id);
        echo::Result<std::optional<ghostd::GhostFile>> file =
            inMemory ? echo::Result<std::optional<ghostd::GhostFile>>(std::move(inMemory)) : store_.File(*id);
        if (!file.ok() || !file.value() || !file.value()->gzip) continue;
        std::shared_ptr<const std::string> packed = PackedFile(*id, *file.value()->gzip);
        if (!packed) continue;
        if (echo::Result<std::string> raw = GzipDecompress(*packed); raw.ok())
            files.push_back({std::string(name), std::move(*raw)});
    }
    if (files.empty()) return std::nullopt;
    echo::Result<std::string> body = GzipCompress(echo::game::PackGhostFiles(files));
    if (!body.ok()) return std::nullopt;
    HttpResponse response;
    response.varyAcceptEncoding = true;
    response.contentType = std::string(echo::game::kGhostPacksType);
    response.contentEncoding = "gzip";
    response.body = std::make_shared<const std::string>(std::move(*body));
    return response;
}

// Returns the refusal to send, or nullopt once ghost is filled; on a refusal ghost is left as it
// was. The cheap tests stand first: a wrong content type is turned away without asking the
// limiter, and the rate limit is applied before the costly unpacking and parsing.
std::optional<HttpResponse> GhostService::CheckUpload(const HttpRequest& request, NewGhost& ghost) {
    const std::string ip = options_.echoClientIp ? request.clientIp : std::string();
    auto refuse = [&](int status, const std::string& reason, const std::string& message) {
        metrics_.RecordRejection(reason);
        return JsonAnswer(status, UploadAnswer(ip, "rejected", "", "", message));
    };
    bool packed = false;  // the game's packed form (upload_pack.h)
    // A request without a Content-Type is taken as JSON. Parameters are cut off before comparing,
    // so "application/json; charset=utf-8" passes.
    if (request.hasContentType) {
        const std::string_view type = request.contentType;
        const std::string_view media = Trim(type.substr(0, type.find(';')));
        packed = EqualsIgnoreCase(media, echo::game::kUploadPackType);
        if (!packed && !EqualsIgnoreCase(media, "application/json")) {
            return refuse(415, "bad_content_type", "Content-Type must be application/json");
        }
    }
    if (!limiter_.Allow(request.clientIp)) {
        const int64_t waitMs = limiter_.RetryAfterMs(request.clientIp);
        HttpResponse response = refuse(429, "rate_limited", "too many uploads; try again later");
        // Rounded up, so that a client does not come back too early: 1500 ms gives (1500 + 999) /
        // 1000 = 2 seconds. The floor of 1 keeps a wait of 0 ms from inviting an immediate retry.
        response.headers.emplace_back("Retry-After", std::to_string(std::max<int64_t>(1, (waitMs + 999) / 1000)));
        return response;
    }
    // The game sends its uploads gzip-compressed; plain bodies are still taken.
    std::string inflated;
    const std::string* body = &request.body;
    const std::string_view encoding = Trim(request.contentEncoding);
    if (EqualsIgnoreCase(encoding, "gzip") || EqualsIgnoreCase(encoding, "x-gzip")) {
        bool tooLarge = false;
        // The limit is passed along because a small gzip body can expand to many times its size.
        // tooLarge tells that case from broken gzip, which gets 400 instead of 413.
        echo::Result<std::string> text = GzipDecompress(request.body, options_.upload.maxBodyBytes, &tooLarge);
        if (!text.ok()) {
            return tooLarge ? refuse(413, "body_too_large", "request body too large")
                            : refuse(400, "bad_encoding", "request body is not valid gzip");
        }
        inflated = std::move(*text);
        body = &inflated;
    } else if (!encoding.empty() && !EqualsIgnoreCase(encoding, "identity")) {
        return refuse(415, "bad_content_encoding", "Content-Encoding must be gzip or identity");
    }
    UploadVerdict verdict;
    // A negative maxSamples is raised to 0 before the cast, which would otherwise make a huge
    // limit of it.
    if (packed) {
        // Its record written back, it is checked as the JSON upload of the same run, field by field.
        std::optional<echo::game::UploadPayload> payload =
            echo::game::UnpackUpload(*body, static_cast<size_t>(std::max(0, options_.upload.maxSamples)));
        if (!payload) return refuse(400, "bad_pack", "the packed upload is broken");
        // Unpacking can turn a short body into long texts, so their size is measured again. Texts
        // that alone exceed the limit would have been too large as JSON too, and get the same
        // refusal.
        if (PayloadBytes(*payload) > options_.upload.maxBodyBytes)
            return refuse(413, "body_too_large", "request body too large");
        verdict = ValidatePayload(std::move(*payload), options_.upload);
    } else {
        verdict = ValidateUpload(*body, options_.upload);
    }
    if (!verdict.ok) return refuse(verdict.rejection.status, verdict.rejection.reason, verdict.rejection.message);
    ghost = std::move(verdict.ghost);
    ghost.clientIp = request.clientIp;
    // Comes last, since it works on the validated ghost and its record. No result is looked at
    // here, so the upload goes on to the store whatever the check finds.
    VerifyRun(ghost, verdict.record);
    return std::nullopt;
}

// Turns the store's result into the answer, for ServeUpload and CommitUpload alike. The unknown
// outcome has to be tested before the general failure, whose answer tells the client that the
// ghost was not stored.
HttpResponse GhostService::UploadStored(const HttpRequest& request, const NewGhost& ghost,
                                        const echo::Result<GhostMeta>& stored) {
    const std::string ip = options_.echoClientIp ? request.clientIp : std::string();
    if (!stored.ok() && stored.error().message.starts_with(kOutcomeUnknown)) {
        // It may be stored: neither 200 nor 503 would be true. The client sends it again and its
        // run id finds the stored one, if any.
        ErrorLog().Error("upload outcome unknown", "ghostd: " + stored.error().message + "; closing without an answer");
        metrics_.RecordRejection("outcome_unknown");
        HttpResponse none;
        // Finish leaves a hangUp response out of the request counts, so the 0 does not show up
        // there as a status.
        none.status = 0;
        none.hangUp = true;
        return none;
    }
    if (!stored.ok()) {
        ErrorLog().Error("storing an upload failed", "ghostd: storing an upload failed: " + stored.error().message);
        metrics_.RecordRejection("store_failed");
        return JsonAnswer(503, UploadAnswer(ip, "error", ghost.mapid, ghost.nick, "the ghost could not be stored"));
    }
    // A resent run gets the answer of its first upload: the stored ghost's level and nickname.
    return JsonAnswer(200, UploadAnswer(ip, "ok", stored.value().mapid, stored.value().nick, ""));
}

// The waiting form of CommitUpload: the calling thread is held until Insert returns. HandleAsync
// sends uploads to CommitUpload instead, so this runs when Handle is called directly.
HttpResponse GhostService::ServeUpload(const HttpRequest& request, std::string_view) {
    NewGhost ghost;
    if (std::optional<HttpResponse> refused = CheckUpload(request, ghost)) return std::move(*refused);
    NewGhost summary;
    summary.mapid = ghost.mapid;
    summary.nick = ghost.nick;
    echo::Result<GhostMeta> stored = store_.Insert(std::move(ghost));
    return UploadStored(request, summary, stored);
}

// The ghost's text travels as a field inside a JSON object, so the stored gzip cannot be passed on
// as it is and is unpacked for each request.
HttpResponse GhostService::ServeRandom(const HttpRequest&, std::string_view mapid) {
    // A mapid that fails the name check gets a message without it; only a checked one is repeated
    // in the 404 below.
    if (!IsSafeName(mapid, options_.upload.maxIdChars)) return JsonError(404, "no ghosts for this level");
    echo::Result<std::optional<ghostd::GhostFile>> file = store_.Random(std::string(mapid));
    if (!file.ok()) {
        ErrorLog().Error("random ghost failed", "ghostd: random ghost failed: " + file.error().message);
        return JsonError(503, "ghost store unavailable");
    }
    if (!file.value() || !file.value()->gzip) {
        return JsonError(404, "no ghosts for level " + std::string(mapid));
    }
    // meta refers into file, so file must stay whole until the payload is filled.
    const GhostMeta& meta = file.value()->meta;
    echo::Result<std::string> text = GzipDecompress(*file.value()->gzip);
    if (!text.ok()) {
        echo::LogError("ghostd: ghost " + std::to_string(meta.id) + " is damaged: " + text.error().message);
        return JsonError(500, "stored ghost is damaged");
    }
    echo::game::GetGhostPayload payload;
    payload.id = meta.id;
    payload.nick = meta.nick;
    payload.mapname = meta.mapname;
    payload.mapid = meta.mapid;
    payload.type = meta.type;
    payload.time = meta.time;
    payload.len = meta.len;
    payload.distance = meta.distance;
    payload.version = meta.version;
    payload.ghost = std::move(text.value());
    return JsonAnswer(200, echo::json::ToJson(payload));
}

// The answer is 200 with status "ok" even when the database is degraded, so a probe that cares
// about the database has to read that field.
HttpResponse GhostService::Health(const HttpRequest&, std::string_view) {
    // From memory only: a health check must answer while the database does not.
    const bool degraded = database_.Degraded(options_.databaseStallSeconds);
    return JsonAnswer(200, "{\"status\":\"ok\",\"ghosts\":" + std::to_string(store_.Count()) + ",\"database\":\"" +
                               (degraded ? "degraded" : "ok") + "\"}");
}

HttpResponse GhostService::MetricsPage(const HttpRequest&, std::string_view) {
    HttpResponse response;
    response.contentType = "text/plain; version=0.0.4; charset=utf-8";
    // The transport's gauges come from a callback that may be unset; default values then take
    // their place.
    response.SetBody(metrics_.Render(store_.Count(), transportGauges_ ? transportGauges_() : TransportGauges{}));
    return response;
}

}  // namespace ghostd
