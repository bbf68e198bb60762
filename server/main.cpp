// ghostd: the Echo Run ghost service. Reads its settings, opens the store, makes or loads its TLS
// certificate, serves HTTPS until SIGTERM or SIGINT, then shuts down gracefully.

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "server/http/ghost_import.h"
#include "server/http/ghost_service.h"
#include "server/http/http_server.h"
#include "server/http/server_config.h"
#include "server/http/tls_setup.h"
#include "server/store/ghost_store.h"

#ifndef GHOSTD_VERSION
#define GHOSTD_VERSION "0.0.0"
#endif

namespace {

int Run(const ghostd::ServerConfig& config) {
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    if (ec) {
        echo::LogError("ghostd: cannot create the data folder " + config.dataDir + ": " +
                       ec.message());
        return 1;
    }
    ::chmod(config.dataDir.c_str(), 0700);
    if (!config.logFile.empty() && !echo::OpenLogFile(config.logFile)) {
        echo::LogError("ghostd: cannot open the log file " + config.logFile);
        return 1;
    }

    ghostd::StoreOptions storeOptions;
    if (config.UsesPostgres()) {
        storeOptions.postgresUrl = config.db;
        echo::LogInfo("ghostd: store PostgreSQL " + ghostd::RedactDatabaseUrl(config.db));
    } else {
        storeOptions.sqlitePath = config.SqlitePath();
        echo::LogInfo("ghostd: store SQLite " + storeOptions.sqlitePath);
    }
    storeOptions.perMap = config.perMap;
    storeOptions.totalCap = config.listCap;
    storeOptions.nickCount = config.nickCount;
    storeOptions.fileCacheBytes = config.cacheBytes;
    auto opened = ghostd::GhostStore::Open(storeOptions);
    if (!opened.ok()) {
        echo::LogError("ghostd: cannot open the store: " + opened.error().message);
        return 1;
    }
    std::unique_ptr<ghostd::GhostStore> store = std::move(opened.value());

    ghostd::ServiceOptions serviceOptions;
    serviceOptions.upload.maxBodyBytes = config.bodyLimit;
    serviceOptions.uploadsPerMinute = config.uploadsPerMinute;
    serviceOptions.accessLog = config.accessLog;

    if (!config.importDir.empty()) {
        auto report =
            ghostd::ImportRecordFiles(*store, config.importDir, "import", serviceOptions.upload);
        store->Close();
        if (!report.ok()) {
            echo::LogError("ghostd: " + report.error().message);
            return 1;
        }
        std::printf("imported %d ghosts, skipped %d files\n", report->imported, report->rejected);
        return 0;
    }

    ghostd::HttpServerOptions httpOptions;
    httpOptions.host = config.host;
    httpOptions.port = config.port;
    httpOptions.threads = config.threads;
    httpOptions.maxConnections = config.maxConnections;
    httpOptions.bodyLimitBytes = config.bodyLimit;
    httpOptions.readTimeoutSeconds = config.readTimeout;
    httpOptions.idleTimeoutSeconds = config.idleTimeout;
    if (config.tlsCert.empty()) {
        auto tls = ghostd::EnsureLocalTls(config.dataDir);
        if (!tls.ok()) {
            echo::LogError("ghostd: " + tls.error().message);
            store->Close();
            return 1;
        }
        httpOptions.certFile = tls->certFile;
        httpOptions.keyFile = tls->keyFile;
        std::printf("ghostd: clients verify this server with the CA certificate %s\n",
                    tls->caFile.c_str());
    } else {
        httpOptions.certFile = config.tlsCert;
        httpOptions.keyFile = config.tlsKey;
    }

    // The signals are taken by this thread alone, so they must be blocked before any other starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ghostd::GhostService service(*store, serviceOptions);
    ghostd::HttpServer server(httpOptions,
                              [&service](ghostd::HttpRequest r, ghostd::HttpReply reply) {
                                  service.HandleAsync(std::move(r), std::move(reply));
                              });
    service.SetOpenConnections([&server] { return server.OpenConnections(); });
    if (auto started = server.Start(); !started.ok()) {
        echo::LogError("ghostd: " + started.error().message);
        store->Close();
        return 1;
    }
    std::printf("ghostd: listening on https://%s:%u\n", config.host.c_str(),
                static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    echo::LogInfo("ghostd: listening on " + config.host + ":" + std::to_string(server.Port()));

    int received = 0;
    sigwait(&signals, &received);
    echo::LogInfo(std::string("ghostd: ") + (received == SIGINT ? "SIGINT" : "SIGTERM") +
                  ", finishing running requests");
    server.Stop();
    store->Close();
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
    if (config->version) {
        std::printf("ghostd %s\n", GHOSTD_VERSION);
        return 0;
    }
    return Run(config.value());
}
