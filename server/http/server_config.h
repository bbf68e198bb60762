#pragma once
// ghostd's settings: each comes from a command-line option, else from its GHOSTD_* environment
// variable, else from its default.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace ghostd {

/// Everything ghostd can be told at start.
struct ServerConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 4001;
    std::string dataDir;  // default $XDG_DATA_HOME/ghostd, else ~/.local/share/ghostd
    std::string db;       // "postgresql://..." for PostgreSQL; else a SQLite file (default
                          // <dataDir>/ghosts.sqlite3)
    std::string tlsCert;  // both or neither; neither makes a local CA in dataDir
    std::string tlsKey;
    int threads = 0;  // 0: one per hardware thread
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 64;
    int maxHandshakes = 512;
    size_t bodyLimit = 1 << 20;
    size_t headerLimit = 16 << 10;
    size_t bodyMemory = 64 << 20;
    size_t headerMemory = 32 << 20;
    int uploadsPerMinute = 30;
    double readTimeout = 10;
    double idleTimeout = 30;
    double handshakeTimeout = 5;
    double shutdownTimeout = 10;
    int storeThreads = 4;
    int storeQueue = 256;
    int perMap = 20;
    int listCap = 500;
    int nickCount = 50;
    size_t cacheBytes = 64 << 20;
    std::string logFile;
    bool accessLog = true;
    std::string levelFacts;  // the levels' facts (level_facts.json) runs are checked against
    std::string importDir;   // set: seed the store from record files and exit
    bool init = false;       // an empty database file may become a new store
    bool help = false;
    bool version = false;

    /// True when db names a PostgreSQL server.
    bool UsesPostgres() const;
    /// The SQLite file to use when not on PostgreSQL.
    std::string SqlitePath() const;
};

/// Looks up one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

/// The process environment.
std::optional<std::string> ProcessEnv(const std::string& name);

/// Reads the options (args without the program name) over the environment over the defaults.
echo::Result<ServerConfig> ParseServerConfig(const std::vector<std::string>& args, const EnvLookup& env = ProcessEnv);

/// The text `ghostd --help` prints.
std::string ServerHelpText();

/// A database address fit for a log line: any password replaced by "***".
std::string RedactDatabaseUrl(const std::string& url);

}  // namespace ghostd
