#include "server/http/server_config.h"

#include <charconv>
#include <cstdlib>

namespace ghostd {
namespace {

using Setter = std::function<echo::Result<void>(ServerConfig&, const std::string&)>;

struct OptionInfo {
    const char* flag;   // "--listen"
    const char* env;    // "GHOSTD_LISTEN", or nullptr
    const char* value;  // "HOST:PORT", or nullptr for a switch
    const char* help;
    Setter set;
};

template <class T>
echo::Result<T> ParseNumber(const std::string& text, const char* what, T lo, T hi) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) {
        return echo::Error{std::string(what) + ": '" + text + "' is not a number in range"};
    }
    return value;
}

template <class T>
Setter Number(T ServerConfig::*field, const char* what, T lo, T hi) {
    return [=](ServerConfig& c, const std::string& text) -> echo::Result<void> {
        auto n = ParseNumber<T>(text, what, lo, hi);
        if (!n.ok()) return n.error();
        c.*field = n.value();
        return echo::Ok();
    };
}

Setter Text(std::string ServerConfig::*field) {
    return [=](ServerConfig& c, const std::string& text) -> echo::Result<void> {
        c.*field = text;
        return echo::Ok();
    };
}

echo::Result<void> SetListen(ServerConfig& c, const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return echo::Error{"--listen: expected HOST:PORT, got '" + text + "'"};
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    auto port = ParseNumber<uint16_t>(text.substr(colon + 1), "--listen port", 0, 65535);
    if (!port.ok()) return port.error();
    c.host = host;
    c.port = port.value();
    return echo::Ok();
}

echo::Result<void> SetBool(bool& field, const std::string& text) {
    if (text == "1" || text == "true" || text == "on" || text == "yes") {
        field = true;
    } else if (text == "0" || text == "false" || text == "off" || text == "no") {
        field = false;
    } else {
        return echo::Error{"expected on or off, got '" + text + "'"};
    }
    return echo::Ok();
}

const std::vector<OptionInfo>& Options() {
    static const std::vector<OptionInfo> options = {
        {"--listen", "GHOSTD_LISTEN", "HOST:PORT", "address to listen on (default 127.0.0.1:4001; port 0 picks one)",
         SetListen},
        {"--data-dir", "GHOSTD_DATA_DIR", "DIR",
         "data folder: SQLite database, generated certificates (default $XDG_DATA_HOME/ghostd or "
         "~/.local/share/ghostd)",
         Text(&ServerConfig::dataDir)},
        {"--db", "GHOSTD_DB", "URL|FILE",
         "postgresql://... to use PostgreSQL, else a SQLite file (default "
         "<data-dir>/ghosts.sqlite3)",
         Text(&ServerConfig::db)},
        {"--level-facts", "GHOSTD_LEVEL_FACTS", "FILE",
         "the level facts written by the level tools (level_facts.json); without them no run is "
         "verified and the boards stay empty",
         Text(&ServerConfig::levelFacts)},
        {"--tls-cert", "GHOSTD_TLS_CERT", "FILE",
         "PEM certificate chain; without it a local CA is made in the data folder", Text(&ServerConfig::tlsCert)},
        {"--tls-key", "GHOSTD_TLS_KEY", "FILE", "PEM private key of --tls-cert", Text(&ServerConfig::tlsKey)},
        {"--threads", "GHOSTD_THREADS", "N", "event-loop threads (default: one per hardware thread)",
         Number<int>(&ServerConfig::threads, "--threads", 0, 1024)},
        {"--max-connections", "GHOSTD_MAX_CONNECTIONS", "N", "open connections allowed at once (default 4096)",
         Number<int>(&ServerConfig::maxConnections, "--max-connections", 1, 1000000)},
        {"--max-connections-per-address", "GHOSTD_MAX_CONNECTIONS_PER_ADDRESS", "N",
         "open connections allowed from one client address (default 64)",
         Number<int>(&ServerConfig::maxConnectionsPerAddress, "--max-connections-per-address", 1, 1000000)},
        {"--max-handshakes", "GHOSTD_MAX_HANDSHAKES", "N",
         "TLS handshakes under way at once; a new connection beyond it is closed (default 512)",
         Number<int>(&ServerConfig::maxHandshakes, "--max-handshakes", 1, 1000000)},
        {"--body-limit", "GHOSTD_BODY_LIMIT", "BYTES", "largest request body; larger ones get 413 (default 1048576)",
         Number<size_t>(&ServerConfig::bodyLimit, "--body-limit", 1024, size_t{1} << 30)},
        {"--header-limit", "GHOSTD_HEADER_LIMIT", "BYTES",
         "header lines, chunk extensions and trailers of one request; beyond it 431 (default "
         "16384)",
         Number<size_t>(&ServerConfig::headerLimit, "--header-limit", 1024, 65000)},
        {"--body-memory", "GHOSTD_BODY_MEMORY", "BYTES",
         "request bodies being received at once, all clients together; beyond it 503 (default "
         "67108864)",
         Number<size_t>(&ServerConfig::bodyMemory, "--body-memory", 1 << 20, size_t{1} << 40)},
        {"--header-memory", "GHOSTD_HEADER_MEMORY", "BYTES",
         "buffer room for header lines over 4 KB and TLS records still arriving, all clients "
         "together; beyond it 503 (default 33554432)",
         Number<size_t>(&ServerConfig::headerMemory, "--header-memory", 1 << 20, size_t{1} << 40)},
        {"--uploads-per-minute", "GHOSTD_UPLOADS_PER_MINUTE", "N",
         "uploads per client address per minute, beyond it 429; 0 = no limit (default 30)",
         Number<int>(&ServerConfig::uploadsPerMinute, "--uploads-per-minute", 0, 1000000)},
        {"--read-timeout", "GHOSTD_READ_TIMEOUT", "SECONDS", "time a started request may take to arrive (default 10)",
         Number<double>(&ServerConfig::readTimeout, "--read-timeout", 0.1, 3600)},
        {"--idle-timeout", "GHOSTD_IDLE_TIMEOUT", "SECONDS", "idle keep-alive connections close after (default 30)",
         Number<double>(&ServerConfig::idleTimeout, "--idle-timeout", 0.1, 3600)},
        {"--handshake-timeout", "GHOSTD_HANDSHAKE_TIMEOUT", "SECONDS",
         "time a new connection may take to finish its TLS handshake (default 5)",
         Number<double>(&ServerConfig::handshakeTimeout, "--handshake-timeout", 0.1, 3600)},
        {"--shutdown-timeout", "GHOSTD_SHUTDOWN_TIMEOUT", "SECONDS",
         "on SIGTERM, time for running requests and the database to finish (default 10)",
         Number<double>(&ServerConfig::shutdownTimeout, "--shutdown-timeout", 1, 3600)},
        {"--store-threads", "GHOSTD_STORE_THREADS", "N", "threads reading ghost files from the database (default 4)",
         Number<int>(&ServerConfig::storeThreads, "--store-threads", 1, 256)},
        {"--store-queue", "GHOSTD_STORE_QUEUE", "N", "database reads waiting at most; beyond it 503 (default 256)",
         Number<int>(&ServerConfig::storeQueue, "--store-queue", 1, 1000000)},
        {"--per-map", "GHOSTD_PER_MAP", "N", "ghosts per level in the ghost list (default 20)",
         Number<int>(&ServerConfig::perMap, "--per-map", 1, 10000)},
        {"--list-cap", "GHOSTD_LIST_CAP", "N", "ghosts in the ghost list at most (default 500)",
         Number<int>(&ServerConfig::listCap, "--list-cap", 1, 100000)},
        {"--nicks", "GHOSTD_NICKS", "N", "spare nicknames in the ghost list (default 50)",
         Number<int>(&ServerConfig::nickCount, "--nicks", 0, 10000)},
        {"--cache-bytes", "GHOSTD_CACHE_BYTES", "BYTES", "memory for cached ghost files (default 67108864)",
         Number<size_t>(&ServerConfig::cacheBytes, "--cache-bytes", 0, size_t{1} << 40)},
        {"--log-file", "GHOSTD_LOG_FILE", "FILE", "also append the log to this file", Text(&ServerConfig::logFile)},
        {"--access-log", "GHOSTD_ACCESS_LOG", "on|off", "one log line per request (default on)",
         [](ServerConfig& c, const std::string& t) { return SetBool(c.accessLog, t); }},
        {"--import", nullptr, "DIR", "seed the store from the ghost record files (*.json) in DIR, then exit",
         Text(&ServerConfig::importDir)},
        {"--init", nullptr, nullptr, "accept an empty (0-byte) database file and make a new store in it",
         [](ServerConfig& c, const std::string&) -> echo::Result<void> {
             c.init = true;
             return echo::Ok();
         }},
        {"--version", nullptr, nullptr, "print the version and exit",
         [](ServerConfig& c, const std::string&) -> echo::Result<void> {
             c.version = true;
             return echo::Ok();
         }},
        {"--help", nullptr, nullptr, "print this help and exit",
         [](ServerConfig& c, const std::string&) -> echo::Result<void> {
             c.help = true;
             return echo::Ok();
         }},
    };
    return options;
}

std::string DefaultDataDir(const EnvLookup& env) {
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/ghostd";
    if (auto home = env("HOME"); home && !home->empty()) return *home + "/.local/share/ghostd";
    return "ghostd-data";
}

}  // namespace

bool ServerConfig::UsesPostgres() const {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::string ServerConfig::SqlitePath() const {
    return db.empty() ? dataDir + "/ghosts.sqlite3" : db;
}

std::optional<std::string> ProcessEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

echo::Result<ServerConfig> ParseServerConfig(const std::vector<std::string>& args, const EnvLookup& env) {
    ServerConfig config;
    for (const OptionInfo& option : Options()) {
        if (!option.env) continue;
        if (auto value = env(option.env)) {
            if (auto set = option.set(config, *value); !set.ok()) {
                return echo::Error{std::string(option.env) + ": " + set.error().message};
            }
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg == "-h") arg = "--help";
        const OptionInfo* found = nullptr;
        for (const OptionInfo& option : Options()) {
            if (arg == option.flag) found = &option;
        }
        if (!found) return echo::Error{"unknown option '" + args[i] + "' (see --help)"};
        std::string value;
        if (found->value) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return echo::Error{std::string(found->flag) + " needs a value " + found->value};
            }
        } else if (inlineValue) {
            return echo::Error{std::string(found->flag) + " takes no value"};
        }
        if (auto set = found->set(config, value); !set.ok()) return set.error();
    }
    if (config.dataDir.empty()) config.dataDir = DefaultDataDir(env);
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        return echo::Error{"--tls-cert and --tls-key go together"};
    }
    return config;
}

std::string ServerHelpText() {
    std::string text =
        "Usage: ghostd [OPTIONS]\n"
        "The Echo Run ghost service: HTTPS + JSON; stores uploaded runs and serves the ghost "
        "list,\n"
        "ghost files and random ghosts.\n\n"
        "Routes: GET /ghost-api/get_ghosts/, GET /ghost/<id>.json, POST /ghostupload,\n"
        "        GET /ghosts/<mapid>, GET /healthz, GET /metrics (Prometheus text)\n\n"
        "Options (each also read from the environment variable shown; options win):\n";
    for (const OptionInfo& option : Options()) {
        std::string left = std::string("  ") + option.flag;
        if (option.value) left += std::string(" ") + option.value;
        if (left.size() < 30) left.resize(30, ' ');
        text += left + " " + option.help;
        if (option.env) text += std::string(" [") + option.env + "]";
        text += "\n";
    }
    text +=
        "\nWithout --tls-cert/--tls-key the first start writes a local CA (ca.pem) and a server\n"
        "certificate for localhost and 127.0.0.1 into the data folder; clients trust ca.pem.\n"
        "A missing or expiring (30 days) server certificate is issued again from that CA.\n"
        "SIGTERM or SIGINT stops accepting, lets running requests finish and closes the store\n"
        "within --shutdown-timeout; a second one is ignored, a third (or SIGQUIT) ends at once.\n";
    return text;
}

std::string RedactDatabaseUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t at = url.find('@', scheme + 3);
    std::string out = url;
    if (at != std::string::npos) {
        const size_t colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) out = url.substr(0, colon + 1) + "***" + url.substr(at);
    }
    // A password may also come as a query parameter.
    const size_t pw = out.find("password=");
    if (pw != std::string::npos) {
        const size_t end = out.find('&', pw);
        out = out.substr(0, pw + 9) + "***" + (end == std::string::npos ? "" : out.substr(end));
    }
    return out;
}

}  // namespace ghostd
