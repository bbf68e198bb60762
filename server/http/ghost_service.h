#pragma once
// The routes of ghostd over a GhostStore: the ghost list, ghost files, uploads, random ghosts, and
// the health and metrics pages. Transport-free: it maps an HttpRequest to an HttpResponse.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "server/http/http_types.h"
#include "server/http/metrics.h"
#include "server/http/rate_limiter.h"
#include "server/http/route_table.h"
#include "server/http/store_queue.h"
#include "server/store/file_cache.h"
#include "server/store/ghost_store.h"
#include "server/validate/level_facts.h"
#include "server/validate/upload_validator.h"

namespace ghostd {

/// What the routes allow and report.
struct ServiceOptions {
    UploadLimits upload;
    int uploadsPerMinute = 30;          // per client address; 0 turns the limit off
    bool echoClientIp = true;           // an upload's answer tells the caller its own address
    bool accessLog = true;              // one log line per request
    size_t plainCacheBytes = 32 << 20;  // decompressed ghost texts kept for clients without gzip
    int storeThreads = 4;               // threads for store reads that may wait on the database
    size_t storeQueue = 256;            // store reads waiting at most; beyond it 503
    // Threads that parse, check and compress uploads, so an event loop only moves bytes; 0: half
    // the hardware threads (at least one).
    int uploadThreads = 0;
    size_t uploadQueue = 64;                     // uploads waiting for those threads at most; beyond it 503
    double databaseStallSeconds = 3;             // /healthz says "degraded" past this on one call
    std::shared_ptr<const LevelCatalog> levels;  // the levels' facts; without them no run is verified
    std::string picturesDir;                     // the levels' map pictures, under the death maps
    std::string webRoot;                         // the game's web build, served at /play/; "" answers 404
};

/// Answers requests; thread-safe (any number of transport threads call Handle at once).
class GhostService {
public:
    /// store must outlive the service; clock drives the upload rate limit.
    GhostService(GhostStore& store, ServiceOptions options, MonotonicClock clock = SteadyNowMs);
    ~GhostService();

    /// Answers one request (also the transport's own refusals, see HttpRequest::rejectStatus); an
    /// upload waits here for its commit.
    HttpResponse Handle(const HttpRequest& request);
    /// Like Handle, but whatever may wait for the database (an upload's commit, an uncached ghost
    /// file, a random ghost) answers through reply from a store thread, so the calling event
    /// loop never waits for it.
    void HandleAsync(HttpRequest request, HttpReply reply);
    /// The service's counters.
    Metrics& metrics() { return metrics_; }
    /// Tells the metrics page what the transport holds (connections, handshakes, pools).
    void SetTransportGauges(std::function<TransportGauges()> gauges) { transportGauges_ = std::move(gauges); }
    /// Every route the service answers, in the order they are matched (ghost_routes.cpp).
    static std::span<const RouteSpec> Routes();

private:
    struct ListBodies;
    // The route a request found and its metrics slot ("other" for none).
    struct Found {
        RouteMatch match;
        size_t metric = 0;
    };
    Found Find(const HttpRequest& request) const;
    HttpResponse Dispatch(const HttpRequest& request, const Found& found);
    HttpResponse ServeList(const HttpRequest& request, std::string_view rest);
    HttpResponse ServeFile(const HttpRequest& request, std::string_view name);
    // The ghost's packed form, gzip-compressed, for clients that ask with ?pack=1; null when its
    // stored text is not the game's own writing of the record (then it goes as stored).
    std::shared_ptr<const std::string> PackedFile(int64_t id, const std::string& gzip);
    // Several ghosts in one answer (?pack=1&with=<name>,<name>...): each packed, the whole
    // gzip-compressed; nullopt when none of them can go so (then the first goes alone).
    std::optional<HttpResponse> PackedFiles(std::string_view first, std::string_view with);
    bool FileInMemory(const HttpRequest& request, std::string_view name);
    HttpResponse ServeUpload(const HttpRequest& request, std::string_view rest);
    void CommitUpload(HttpRequest request, size_t metric, HttpReply reply);
    HttpResponse RefuseUpload(const HttpRequest& request);
    // Checks an upload; an answer when it is refused, else the ghost to store in ghost.
    std::optional<HttpResponse> CheckUpload(const HttpRequest& request, NewGhost& ghost);
    HttpResponse UploadStored(const HttpRequest& request, const NewGhost& ghost, const echo::Result<GhostMeta>& stored);
    void Finish(const HttpRequest& request, size_t metric, std::chrono::steady_clock::time_point start,
                const HttpResponse& response);
    HttpResponse ServeRandom(const HttpRequest& request, std::string_view mapid);
    HttpResponse ServeLeaderboard(const HttpRequest& request, std::string_view mapid);
    HttpResponse ServeRecord(const HttpRequest& request, std::string_view mapid);
    HttpResponse ServeDeaths(const HttpRequest& request, std::string_view name);
    HttpResponse ServeHome(const HttpRequest& request, std::string_view rest);
    HttpResponse ServeLevelPage(const HttpRequest& request, std::string_view mapid);
    HttpResponse ServePlay(const HttpRequest& request, std::string_view path);
    HttpResponse ServePlayFolder(const HttpRequest& request, std::string_view rest);
    // The level version a board request means: its level_version, else the level's current one.
    std::string BoardVersion(const HttpRequest& request, std::string_view mapid) const;
    // Marks ghost (its text read as record) verified or not against the levels' facts and counts the reason.
    void VerifyRun(NewGhost& ghost, const echo::game::GhostData& record);
    HttpResponse Health(const HttpRequest& request, std::string_view rest);
    HttpResponse MetricsPage(const HttpRequest& request, std::string_view rest);
    std::shared_ptr<const ListBodies> CurrentList();
    std::shared_ptr<const ListBodies> BuildList();
    // The list of one level (and version), at most limit ghosts: what the game asks for.
    std::shared_ptr<const ListBodies> LevelList(const std::string& mapid, const std::string& levelVersion, int limit,
                                                bool brief);
    // Encodes a list answer once, plain and gzip; brief: each entry with only what the game reads.
    static std::shared_ptr<const ListBodies> Encode(uint64_t version, const std::vector<const GhostMeta*>& ghosts,
                                                    const std::vector<std::string>& nicks, bool brief = false);
    bool NeedsDatabase(const HttpRequest& request, const Found& found);

    GhostStore& store_;
    ServiceOptions options_;
    RateLimiter limiter_;
    Metrics metrics_;
    std::function<TransportGauges()> transportGauges_;
    std::mutex listMutex_;
    std::shared_ptr<const ListBodies> list_;
    std::map<std::string, std::shared_ptr<const ListBodies>> levelLists_;  // by level query, this version only
    TextCache plainTexts_;   // ghost texts as served to clients that do not accept gzip
    TextCache packedFiles_;  // packed ghosts, gzip-compressed ("" for one that does not pack)
    uint64_t instance_;      // this service among all made in the process
    DatabaseWatch database_;
    // Last: its threads run calls into everything above until it is gone.
    std::unique_ptr<StoreQueue> storeQueue_;
    std::unique_ptr<StoreQueue> uploadQueue_;
};

/// True when an Accept-Encoding header value admits gzip (a "gzip", "x-gzip" or "*" entry whose
/// q is not 0).
bool AcceptsGzip(std::string_view acceptEncoding);

}  // namespace ghostd
