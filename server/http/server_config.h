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
    // Defaults, ranges and help of each field are in the settings table (server_config.cpp).
    std::string host;
    uint16_t port = 0;
    std::string dataDir;  // default $XDG_DATA_HOME/ghostd, else ~/.local/share/ghostd
    std::string db;       // "postgresql://..." for PostgreSQL; else a SQLite file (default
                          // <dataDir>/ghosts.sqlite3)
    std::string tlsCert;  // both or neither; neither makes a local CA in dataDir
    std::string tlsKey;
    int threads = 0;  // 0: one per hardware thread
    int maxConnections = 0;
    int maxConnectionsPerAddress = 0;
    int maxHandshakes = 0;
    size_t bodyLimit = 0;
    size_t headerLimit = 0;
    size_t bodyMemory = 0;
    size_t headerMemory = 0;
    double addressShare = 0;
    int uploadsPerMinute = 0;
    double readTimeout = 0;
    double idleTimeout = 0;
    double handshakeTimeout = 0;
    double shutdownTimeout = 0;
    double dbTimeout = 0;
    int storeThreads = 0;
    int uploadThreads = 0;
    int storeQueue = 0;
    int perMap = 0;
    int listCap = 0;
    int nickCount = 0;
    size_t cacheBytes = 0;
    std::string logFile;
    bool accessLog = false;
    std::string levelFacts;     // the levels' facts (level_facts.json) runs are checked against
    std::string levelPictures;  // the levels' map pictures, drawn under the death maps
    std::string webRoot;        // the game's web build, served at /play/
    std::string importDir;      // set: seed the store from record files and exit
    bool init = false;          // an empty database file may become a new store
    bool settingsMarkdown = false;
    bool settingsConf = false;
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

/// The README's table of limits, made from the settings table.
std::string SettingsMarkdown();

/// Every setting with an environment variable as a commented environment file (ghostd.conf).
std::string SettingsConf();

/// A database address fit for a log line: any password replaced by "***".
std::string RedactDatabaseUrl(const std::string& url);

}  // namespace ghostd
