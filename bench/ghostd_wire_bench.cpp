// The wire cost of playing: bytes on the wire (TLS included) between the game's HTTP client and
// ghostd holding 100,000 ghosts, for one start of a level as the game makes it (the ghost list, the
// ghost files it races, the run's upload), in each direction, and per minute of play. A relay on
// 127.0.0.1 between the two counts every byte. Two ways are measured:
//   before: the whole list, every exchange on a new connection with a full TLS handshake;
//   after:  the level's own list (?mapid=&limit=&level_version=), the ghost files not cached yet
//           packed together in one answer (?pack=1&with=), one kept-alive connection for the
//           level's exchanges, TLS sessions resumed, the upload packed.
//
//   ghostd_wire_bench LEVEL_FACTS SEED_GHOSTS_DIR [GHOSTS]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "game/record/upload_pack.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "server/http/ghost_service.h"
#include "server/http/http_server.h"
#include "server/http/tls_setup.h"
#include "server/store/ghost_store.h"
#include "server/validate/upload_validator.h"

namespace {

namespace fs = std::filesystem;

// Counts the bytes each way between accepted clients and one upstream port.
class CountingRelay {
public:
    explicit CountingRelay(int upstreamPort) : upstream_(upstreamPort) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 64);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~CountingRelay() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    uint64_t Up() const { return up_; }
    uint64_t Down() const { return down_; }
    int Connections() const { return connections_; }
    void Reset() {
        up_ = down_ = 0;
        connections_ = 0;
    }

private:
    struct Pair {
        int client, server;
    };
    void Run() {
        std::vector<Pair> pairs;
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) Accept(pairs);
            for (size_t i = 0; i < pairs.size(); ++i) {
                const bool fromClient = fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR);
                const bool fromServer = fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR);
                bool open = true;
                if (fromClient) open &= Move(pairs[i].client, pairs[i].server, up_);
                if (open && fromServer) open &= Move(pairs[i].server, pairs[i].client, down_);
                if (!open) {
                    close(pairs[i].client);
                    close(pairs[i].server);
                    pairs[i].client = -1;
                }
            }
            std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        }
        for (const Pair& p : pairs) {
            close(p.client);
            close(p.server);
        }
    }
    void Accept(std::vector<Pair>& pairs) {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(upstream_));
        if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(client);
            close(server);
            return;
        }
        ++connections_;
        pairs.push_back({client, server});
    }
    static bool Move(int from, int to, std::atomic<uint64_t>& count) {
        char buffer[16384];
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n <= 0) return false;
        count += static_cast<uint64_t>(n);
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = write(to, buffer + sent, static_cast<size_t>(n - sent));
            if (w <= 0) return false;
            sent += w;
        }
        return true;
    }

    int upstream_, listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> up_{0}, down_{0};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the client's exchanges to their end.
void Finish(echo::HttpClient& client) {
    while (client.ActiveCount() > 0) {
        client.WaitForActivity(20);
        client.Poll();
    }
}

struct Level {
    std::string mapid, version, finishRun;  // the level's committed finish run (a seed ghost)
    double seconds = 0;
};

// Fills the store: filler ghosts across the levels, then each level's seeds newest.
void Fill(ghostd::GhostStore& store, const std::vector<std::string>& seeds, int total,
          const ghostd::LevelCatalog& levels) {
    std::mt19937 rng(7);
    std::vector<echo::Result<ghostd::GhostMeta>> results;
    for (int i = 0; i < total; ++i) {
        const std::string& text = seeds[static_cast<size_t>(i) % seeds.size()];
        ghostd::UploadVerdict v = ghostd::ValidateRecordFile(text, "0.9");
        if (!v.ok) continue;
        v.ghost.nick = "P" + std::to_string(rng() % 100000);
        if (const ghostd::LevelFacts* facts = levels.Find(v.ghost.mapid)) v.ghost.levelVersion = facts->version;
        store.InsertAsync(std::move(v.ghost), [](echo::Result<ghostd::GhostMeta>) {});
        if (i % 2000 == 1999) (void)store.Insert(ghostd::ValidateRecordFile(seeds[0], "0.9").ghost);  // drain
    }
}

struct Cost {
    uint64_t up = 0, down = 0;
    int connections = 0;
};

// One start of level as the game makes it: the list, the level's ghost files (up to files) that
// are not in cached yet, the run's upload. fresh: a new client (no kept connection, no TLS session)
// for every exchange; else the given client, as the game keeps one for its whole session.
Cost PlayOnce(CountingRelay& relay, const std::string& ca, const Level& level, bool levelList, bool fresh, int files,
              std::unique_ptr<echo::HttpClient>& client, std::set<std::string>& cached) {
    relay.Reset();
    echo::HttpClientOptions options;
    options.systemCaBundle = ca;
    if (fresh || !client) client = std::make_unique<echo::HttpClient>(options);
    const std::string base = "https://localhost:" + std::to_string(relay.Port());
    std::string listUrl = base + "/ghost-api/get_ghosts/";
    if (levelList) listUrl += "?mapid=" + level.mapid + "&limit=8&level_version=" + level.version + "&brief=1";
    echo::HttpRequestPtr list = client->Get(listUrl);
    Finish(*client);
    auto parsed = echo::json::FromJson<echo::game::ResultGetGhosts>(std::string(list->Body()));
    std::vector<std::string> names;
    if (!list->Succeeded()) std::fprintf(stderr, "list: %s\n", list->Error().c_str());
    if (parsed.ok()) {
        // The spawner draws its ghosts at random among the level's: here the first of them.
        for (const auto& g : parsed->ghosts) {
            if (g.mapid != level.mapid || static_cast<int>(names.size()) >= files) continue;
            if (cached.insert(g.filename).second) names.push_back(g.filename);
        }
    }
    if (levelList && names.size() > 1) {
        // After: the files not cached yet in one answer, packed together.
        std::string url = base + "/ghost/" + names[0] + "?pack=1&with=";
        for (size_t k = 1; k < names.size(); ++k) url += (k > 1 ? "," : "") + names[k];
        names.clear();
        echo::HttpRequestPtr several = client->Get(url);
        Finish(*client);
        if (!several->Succeeded()) std::fprintf(stderr, "ghost files: %s\n", several->Error().c_str());
    }
    for (const std::string& name : names) {
        if (fresh) client = std::make_unique<echo::HttpClient>(options);
        echo::HttpRequestPtr file = client->Get(base + "/ghost/" + name + (levelList ? "?pack=1" : ""));
        Finish(*client);
        if (!file->Succeeded()) std::fprintf(stderr, "ghost file %s: %s\n", name.c_str(), file->Error().c_str());
    }
    if (fresh) client = std::make_unique<echo::HttpClient>(options);
    auto record = echo::json::FromJson<echo::game::GhostData>(level.finishRun);
    if (record.ok()) {
        echo::game::UploadPayload payload = echo::game::UploadPayload::From(*record, "0.9", level.finishRun);
        payload.level_version = level.version;
        echo::HttpRequestOptions post;
        post.gzipBody = true;
        // After: the packed upload, as the game sends it to a service that takes it.
        std::optional<std::string> packed = levelList ? echo::game::PackUpload(payload) : std::nullopt;
        echo::HttpRequestPtr sent =
            packed ? client->Post(base + "/ghostupload", std::move(*packed), std::string(echo::game::kUploadPackType),
                                  post)
                   : client->Post(base + "/ghostupload", echo::json::ToJson(payload), "application/json", post);
        Finish(*client);
        if (!sent->Succeeded()) std::fprintf(stderr, "upload: %s\n", sent->Error().c_str());
    }
    if (fresh) client.reset();
    return {relay.Up(), relay.Down(), relay.Connections()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ghostd_wire_bench LEVEL_FACTS SEED_GHOSTS_DIR [GHOSTS]\n");
        return 2;
    }
    echo::SetLogToStderr(false);
    const int total = argc > 3 ? std::atoi(argv[3]) : 100000;
    auto levels = ghostd::LoadLevelCatalog(argv[1]);
    if (!levels.ok()) {
        std::fprintf(stderr, "%s\n", levels.error().message.c_str());
        return 1;
    }
    std::vector<std::string> seeds;
    std::vector<Level> measured;
    for (const auto& entry : fs::directory_iterator(argv[2])) {
        if (entry.path().extension() == ".json") seeds.push_back(ReadFile(entry.path()));
    }
    std::sort(seeds.begin(), seeds.end());
    // Level1 (the shortest run: the most starts a minute) and the level whose committed finish run
    // is the longest; each level's run is the first of its finish seeds as sorted.
    std::vector<Level> firstRuns;
    for (const std::string& text : seeds) {
        auto r = echo::json::FromJson<echo::game::GhostData>(text);
        if (!r.ok() || r->type != "success" || !levels.value()->Find(r->mapid)) continue;
        bool known = false;
        for (const Level& l : firstRuns) known = known || l.mapid == r->mapid;
        if (!known)
            firstRuns.push_back({r->mapid, levels.value()->Find(r->mapid)->version, text, r->moves.size() / 10.0});
    }
    for (const Level& l : firstRuns) {
        if (l.mapid == "Level1") measured.push_back(l);
    }
    auto longest = std::max_element(firstRuns.begin(), firstRuns.end(),
                                    [](const Level& a, const Level& b) { return a.seconds < b.seconds; });
    if (longest != firstRuns.end() && longest->mapid != "Level1") measured.push_back(*longest);
    const fs::path dir = fs::temp_directory_path() / ("ghostd_wire_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto tls = ghostd::EnsureLocalTls(dir.string());
    ghostd::StoreOptions storeOptions;
    storeOptions.sqlitePath = (dir / "ghosts.sqlite3").string();
    auto store = ghostd::GhostStore::Open(storeOptions);
    if (!tls.ok() || !store.ok()) {
        std::fprintf(stderr, "cannot set up the service\n");
        return 1;
    }
    std::printf("filling the store with %d ghosts...\n", total);
    Fill(**store, seeds, total, *levels.value());
    ghostd::ServiceOptions serviceOptions;
    serviceOptions.levels = levels.value();
    serviceOptions.uploadsPerMinute = 0;
    serviceOptions.accessLog = false;
    ghostd::GhostService service(**store, serviceOptions);
    ghostd::HttpServerOptions http;
    http.host = "127.0.0.1";
    http.port = 0;
    http.threads = 2;
    http.certFile = tls->certFile;
    http.keyFile = tls->keyFile;
    ghostd::HttpServer server(http, [&](ghostd::HttpRequest r, ghostd::HttpReply reply) {
        service.HandleAsync(std::move(r), std::move(reply));
    });
    if (!server.Start().ok()) return 1;
    CountingRelay relay(server.Port());
    std::printf("%d ghosts stored\n\n", static_cast<int>((*store)->Count()));
    std::printf(
        "| level | run | way | start | connections | up B | down B | up KB/min | down KB/min |\n"
        "|---|---|---|---|---|---|---|---|---|\n");
    for (const Level& level : measured) {
        for (bool after : {false, true}) {
            // A session's first start of the level, then the next one (ghost files cached by then,
            // the TLS session known).
            std::unique_ptr<echo::HttpClient> client;
            std::set<std::string> cached;
            Cost costs[2];
            for (int start = 1; start <= 2; ++start) {
                if (!after) cached.clear();  // before: each start counted as a first one
                const Cost c = PlayOnce(relay, tls->caFile, level, after, !after, 6, client, cached);
                costs[start - 1] = c;
                const double perMinute = 60.0 / level.seconds / 1024.0;
                std::printf("| %s | %.1f s | %s | %s | %d | %llu | %llu | %.1f | %.1f |\n", level.mapid.c_str(),
                            level.seconds, after ? "after" : "before", start == 1 ? "first" : "next", c.connections,
                            static_cast<unsigned long long>(c.up), static_cast<unsigned long long>(c.down),
                            c.up * perMinute, c.down * perMinute);
            }
            // A session's first minute of play on the level: its first start, then next starts
            // back to back for the rest of the minute (a level longer than a minute: its share).
            const double starts = 60.0 / level.seconds;
            const double rest = std::max(0.0, starts - 1.0), first = std::min(1.0, starts);
            const double up = first * costs[0].up + rest * costs[1].up,
                         down = first * costs[0].down + rest * costs[1].down;
            std::printf("| %s | %.1f s | %s | first minute | %d | %.0f | %.0f | %.1f | %.1f |\n", level.mapid.c_str(),
                        level.seconds, after ? "after" : "before", costs[0].connections, up, down, up / 1024.0,
                        down / 1024.0);
        }
    }
    server.Stop();
    (*store)->Close();
    fs::remove_all(dir);
    return 0;
}
