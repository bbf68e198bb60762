// ghostd: the Echo Run ghost service. Reads its settings, opens the store, makes or loads its TLS
// certificate, serves HTTPS until SIGTERM or SIGINT, then shuts down gracefully.

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "server/http/ghost_import.h"
#include "server/http/ghost_service.h"
#include "server/http/http_server.h"
#include "server/http/server_config.h"
#include "server/http/startup_checks.h"
#include "server/http/tls_setup.h"
#include "server/store/ghost_store.h"

#ifndef GHOSTD_VERSION
#define GHOSTD_VERSION "0.0.0"
#endif

namespace {

// The signals this process takes itself, on the main thread alone: blocked before any thread
// starts, every thread inherits the mask, so none of them is ever ended by one (SIGHUP included). SIGPIPE stays
// blocked for good: a client hanging up mid-answer is an EPIPE on the write.
sigset_t HandledSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGQUIT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

void BlockSignals() {
    sigset_t blocked = HandledSignals();
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

// SIGHUP (log rotation, a closed terminal, `systemctl reload`): the log file is opened again by its
// name, so that a rotated file is let go, and serving goes on.
void ReopenLog(const std::string& logFile) {
    if (logFile.empty()) return echo::LogInfo("ghostd: SIGHUP; no log file to reopen, going on");
    if (!echo::OpenLogFile(logFile)) {
        return echo::LogError("ghostd: SIGHUP; cannot reopen the log file " + logFile + ", logging to stderr only");
    }
    echo::LogInfo("ghostd: SIGHUP, log file reopened");
}

const char* SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGQUIT ? "SIGQUIT" : "SIGTERM";
}

[[noreturn]] void EndNow(const std::string& why) {
    echo::LogError("ghostd: " + why);
    echo::CloseLogFile();
    std::_Exit(1);
}

// Runs shutdown on a thread of its own while this thread keeps taking signals: a second SIGTERM
// or SIGINT is only logged, a third or SIGQUIT ends the process at once, and so does a shutdown
// that outlasts timeout (a database that does not answer). Committed uploads are safe either way.
void ShutDown(const std::function<void()>& stop, double timeout, const std::string& logFile) {
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        stop();
        done = true;
    });
    const sigset_t signals = HandledSignals();
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    int terms = 1;
    while (!done.load()) {
        if (std::chrono::steady_clock::now() >= deadline)
            EndNow("shutdown did not finish within --shutdown-timeout; ending without it");
        const timespec wait{0, 50'000'000};
        const int received = sigtimedwait(&signals, nullptr, &wait);
        if (received == SIGQUIT) EndNow("SIGQUIT, ending at once");
        if (received == SIGHUP) ReopenLog(logFile);
        if (received == SIGTERM || received == SIGINT) {
            if (++terms >= 3) EndNow(std::string(SignalName(received)) + " a third time, ending at once");
            echo::LogWarning(std::string("ghostd: ") + SignalName(received) +
                             " again; still finishing running requests (a third ends at once)");
        }
    }
    stopper.join();
}

// Warns of what an operator should fix: key files others can read, fewer descriptors than
// connections.
void WarnAboutSurroundings(const ghostd::ServerConfig& config, const std::string& keyFile) {
    for (const std::string& key : {keyFile, config.dataDir + "/ca-key.pem"}) {
        if (std::string warning = ghostd::KeyFileWarning(key); !warning.empty()) echo::LogWarning("ghostd: " + warning);
    }
    const long descriptors = ghostd::RaiseDescriptorLimit();
    // The store, the log and the listening sockets need some descriptors of their own.
    if (descriptors >= 0 && config.maxConnections + 64 > descriptors) {
        echo::LogWarning("ghostd: --max-connections " + std::to_string(config.maxConnections) + " exceeds the " +
                         std::to_string(descriptors) +
                         " open files this process may have (ulimit -n); new connections wait "
                         "when they run out");
    }
}

// The data folder (private to this user) and the log file.
bool PrepareFolders(const ghostd::ServerConfig& config) {
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    if (ec) {
        echo::LogError("ghostd: cannot create the data folder " + config.dataDir + ": " + ec.message());
        return false;
    }
    ::chmod(config.dataDir.c_str(), 0700);
    if (!config.logFile.empty() && !echo::OpenLogFile(config.logFile)) {
        echo::LogError("ghostd: cannot open the log file " + config.logFile);
        return false;
    }
    return true;
}

std::unique_ptr<ghostd::GhostStore> OpenStore(const ghostd::ServerConfig& config) {
    ghostd::StoreOptions storeOptions;
    if (config.UsesPostgres()) {
        storeOptions.postgresUrl = config.db;
        echo::LogInfo("ghostd: store PostgreSQL " + ghostd::RedactDatabaseUrl(config.db));
    } else {
        storeOptions.sqlitePath = config.SqlitePath();
        echo::LogInfo("ghostd: store SQLite " + storeOptions.sqlitePath);
        if (auto checked = ghostd::CheckSqliteFile(storeOptions.sqlitePath, config.init); !checked.ok()) {
            echo::LogError("ghostd: " + checked.error().message);
            return nullptr;
        }
    }
    storeOptions.perMap = config.perMap;
    storeOptions.totalCap = config.listCap;
    storeOptions.nickCount = config.nickCount;
    storeOptions.fileCacheBytes = config.cacheBytes;
    storeOptions.dbTimeoutSeconds = config.dbTimeout;
    auto opened = ghostd::GhostStore::Open(storeOptions);
    if (!opened.ok()) {
        echo::LogError("ghostd: cannot open the store: " + opened.error().message);
        return nullptr;
    }
    return std::move(opened.value());
}

// The levels' facts runs are checked against: null when none are configured, nullopt when the
// configured file cannot be read.
std::optional<std::shared_ptr<const ghostd::LevelCatalog>> LoadLevels(const ghostd::ServerConfig& config) {
    if (config.levelFacts.empty()) {
        echo::LogWarning("ghostd: no --level-facts; runs are stored unverified and the boards stay empty");
        return std::shared_ptr<const ghostd::LevelCatalog>();
    }
    auto levels = ghostd::LoadLevelCatalog(config.levelFacts);
    if (!levels.ok()) {
        echo::LogError("ghostd: " + levels.error().message);
        return std::nullopt;
    }
    echo::LogInfo("ghostd: level facts of " + std::to_string(levels.value()->levels.size()) + " levels from " +
                  config.levelFacts);
    return levels.value();
}

ghostd::ServiceOptions MakeServiceOptions(const ghostd::ServerConfig& config,
                                          std::shared_ptr<const ghostd::LevelCatalog> levels) {
    ghostd::ServiceOptions serviceOptions;
    serviceOptions.levels = std::move(levels);
    serviceOptions.picturesDir = config.levelPictures;
    serviceOptions.webRoot = config.webRoot;
    serviceOptions.upload.maxBodyBytes = config.bodyLimit;
    serviceOptions.uploadsPerMinute = config.uploadsPerMinute;
    serviceOptions.accessLog = config.accessLog;
    serviceOptions.storeThreads = config.storeThreads;
    serviceOptions.uploadThreads = config.uploadThreads;
    serviceOptions.storeQueue = static_cast<size_t>(config.storeQueue);
    return serviceOptions;
}

int Import(const ghostd::ServerConfig& config, ghostd::GhostStore& store, const ghostd::LevelCatalog* levels) {
    auto report = ghostd::ImportRecordFiles(store, config.importDir, "import",
                                            MakeServiceOptions(config, nullptr).upload, levels);
    store.Close();
    if (!report.ok()) {
        echo::LogError("ghostd: " + report.error().message);
        return 1;
    }
    std::printf("imported %d ghosts, skipped %d files\n", report->imported, report->rejected);
    return 0;
}

// The transport's settings, with the certificate to serve (made in the data folder when none is
// given); nullopt when it cannot be made.
std::optional<ghostd::HttpServerOptions> MakeHttpOptions(const ghostd::ServerConfig& config) {
    ghostd::HttpServerOptions httpOptions;
    httpOptions.host = config.host;
    httpOptions.port = config.port;
    httpOptions.threads = config.threads;
    httpOptions.maxConnections = config.maxConnections;
    httpOptions.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    httpOptions.bodyLimitBytes = config.bodyLimit;
    httpOptions.headerLimitBytes = config.headerLimit;
    httpOptions.bodyMemoryBytes = config.bodyMemory;
    httpOptions.headerMemoryBytes = config.headerMemory;
    httpOptions.maxHandshakes = config.maxHandshakes;
    httpOptions.addressShare = config.addressShare;
    httpOptions.readTimeoutSeconds = config.readTimeout;
    httpOptions.idleTimeoutSeconds = config.idleTimeout;
    httpOptions.handshakeTimeoutSeconds = config.handshakeTimeout;
    // Running requests get most of the shutdown time; the store's close gets the rest.
    httpOptions.shutdownGraceSeconds = std::max(config.shutdownTimeout * 0.5, config.shutdownTimeout - 2);
    if (!config.tlsCert.empty()) {
        httpOptions.certFile = config.tlsCert;
        httpOptions.keyFile = config.tlsKey;
        return httpOptions;
    }
    auto tls = ghostd::EnsureLocalTls(config.dataDir);
    if (!tls.ok()) {
        echo::LogError("ghostd: " + tls.error().message);
        return std::nullopt;
    }
    httpOptions.certFile = tls->certFile;
    httpOptions.keyFile = tls->keyFile;
    std::printf("ghostd: clients verify this server with the CA certificate %s\n", tls->caFile.c_str());
    return httpOptions;
}

// Serves until SIGTERM, SIGINT or SIGQUIT, reopening the log on SIGHUP; the signal that ended it.
int WaitForStop(const std::string& logFile) {
    const sigset_t signals = HandledSignals();
    for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) continue;
        if (received != SIGHUP) return received;
        ReopenLog(logFile);
    }
}

int Run(const ghostd::ServerConfig& config) {
    if (!PrepareFolders(config)) return 1;
    std::unique_ptr<ghostd::GhostStore> store = OpenStore(config);
    if (!store) return 1;
    const std::optional<std::shared_ptr<const ghostd::LevelCatalog>> levels = LoadLevels(config);
    if (!levels) {
        store->Close();
        return 1;
    }
    if (!config.importDir.empty()) return Import(config, *store, levels->get());
    std::optional<ghostd::HttpServerOptions> httpOptions = MakeHttpOptions(config);
    if (!httpOptions) {
        store->Close();
        return 1;
    }
    WarnAboutSurroundings(config, httpOptions->keyFile);

    auto service = std::make_unique<ghostd::GhostService>(*store, MakeServiceOptions(config, *levels));
    ghostd::HttpServer server(*httpOptions, [&service](ghostd::HttpRequest r, ghostd::HttpReply reply) {
        service->HandleAsync(std::move(r), std::move(reply));
    });
    service->SetTransportGauges([&server] { return server.Gauges(); });
    if (auto started = server.Start(); !started.ok()) {
        echo::LogError("ghostd: " + started.error().message);
        store->Close();
        return 1;
    }
    std::printf("ghostd: listening on https://%s:%u\n", config.host.c_str(), static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    echo::LogInfo("ghostd: listening on " + config.host + ":" + std::to_string(server.Port()));

    const int received = WaitForStop(config.logFile);
    if (received == SIGQUIT) EndNow("SIGQUIT, ending at once");
    echo::LogInfo(std::string("ghostd: ") + SignalName(received) + ", finishing running requests");
    // The store closes before the routes go: an upload's commit still answers through them.
    ShutDown(
        [&] {
            server.Stop();
            store->Close();
            service.reset();
        },
        config.shutdownTimeout, config.logFile);
    echo::LogInfo("ghostd: stopped");
    echo::CloseLogFile();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto config = ghostd::ParseServerConfig(args);
    if (!config.ok()) {
        std::fprintf(stderr, "ghostd: %s\n", config.error().message.c_str());
        return 2;
    }
    if (config->help) {
        std::fputs(ghostd::ServerHelpText().c_str(), stdout);
        return 0;
    }
    if (config->settingsMarkdown || config->settingsConf) {
        std::fputs((config->settingsMarkdown ? ghostd::SettingsMarkdown() : ghostd::SettingsConf()).c_str(), stdout);
        return 0;
    }
    if (config->version) {
        std::printf("ghostd %s\n", GHOSTD_VERSION);
        return 0;
    }
    // Serving, this process takes its signals itself; an import stays stoppable with Ctrl-C.
    if (config->importDir.empty()) BlockSignals();
    return Run(config.value());
}
