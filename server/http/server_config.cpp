/*
 * Builds the service's configuration from one table of settings. Parsing makes three passes, each
 * writing over the one before: built-in defaults, then environment variables, then command-line
 * arguments. What depends on the final values, such as the data folder and the certificate pair,
 * is settled after them. Every pass goes through the same conversion, which is chosen by the type
 * of the config field a row points at. The help text, the commented environment file and the
 * Markdown table are printed from the same rows, so they follow the table when it changes.
 */
#include "server/http/server_config.h"

#include <cassert>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "server/http/ghost_service.h"

namespace ghostd {
namespace {

using Setter = echo::Result<void> (*)(ServerConfig&, const std::string&);
// What a setting sets: a field of the config of one of these types, or a setter of its own.
using Field = std::variant<int ServerConfig::*, double ServerConfig::*, size_t ServerConfig::*,
                           uint16_t ServerConfig::*, std::string ServerConfig::*, bool ServerConfig::*, Setter>;

// One setting: its option, environment variable, value word, default, range, help and field.
// The parser, --help, the environment, the range check and the README's limits table all read
// this one row.
struct Setting {
    // Settings() fills these members by position, so adding or moving one means changing every
    // row.
    const char* flag;          // "--read-timeout"
    const char* env;           // "GHOSTD_READ_TIMEOUT", or nullptr for command-line only
    const char* value;         // "SECONDS", or nullptr for a switch
    const char* defaultValue;  // set before the environment is read; nullptr: none (see help)
    double lo, hi;             // a number's range, both ends included
    bool limit;                // listed in the README's table of limits
    const char* help;
    Field field;
};

// Fills lo and hi in rows whose field is not a number. Apply does not check it there and IsNumber
// keeps it out of the printed texts, so it does not mean a range of 0 to 0.
constexpr double kNoRange = 0;

// Tells whether lo and hi mean anything for a row. A setter such as SetListen checks its own text
// and counts as no number. A number type added to Field must be added here too, or its range will
// not be printed.
bool IsNumber(const Field& field) {
    return std::holds_alternative<int ServerConfig::*>(field) ||
           std::holds_alternative<double ServerConfig::*>(field) ||
           std::holds_alternative<size_t ServerConfig::*>(field) ||
           std::holds_alternative<uint16_t ServerConfig::*>(field);
}

// A whole number or decimal in [lo, hi]: no sign for unsigned types, no NaN, no infinity, nothing
// after the digits.
template <class T>
echo::Result<T> ParseNumber(const std::string& text, const char* what, double lo, double hi) {
    T value{};
    // from_chars stops at the first character it cannot use, so end must have reached the end of
    // the text: "10s" stops after "10" and is refused. A value that does not fit T sets ec, as
    // 70000 does for a uint16_t.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    bool ok = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    // from_chars accepts words such as "inf" and "nan" for a double. Integers have no such values,
    // so the test is compiled for floating-point types only.
    if constexpr (std::is_floating_point_v<T>) ok = ok && std::isfinite(value);
    // Comparing as double lets one pair of bounds serve every type. A size_t beyond 2^53 may be
    // rounded here, but it is still far above the largest bound in the table, 1 << 40.
    ok = ok && static_cast<double>(value) >= lo && static_cast<double>(value) <= hi;
    if (!ok) {
        char range[96];
        // Fifteen digits print the large bounds in full: 1 << 30 comes out as 1073741824, where a
        // plain %g would give 1.07374e+09.
        std::snprintf(range, sizeof range, "%.15g to %.15g", lo, hi);
        return echo::Error{std::string(what) + ": '" + text + "' is not a number from " + range};
    }
    return value;
}

echo::Result<void> SetBool(bool& field, const std::string& text) {
    // The words must match exactly, in lower case. With any other text the field keeps its value
    // and the caller puts the option's name before the message.
    if (text == "1" || text == "true" || text == "on" || text == "yes") {
        field = true;
    } else if (text == "0" || text == "false" || text == "off" || text == "no") {
        field = false;
    } else {
        return echo::Error{"expected on or off, got '" + text + "'"};
    }
    return echo::Ok();
}

// Converts text to the type of the setting's field and stores it. On failure it returns an error
// naming the option and leaves the config as it was.
echo::Result<void> Apply(const Setting& s, ServerConfig& c, const std::string& text) {
    // One generic lambda serves the int, double, size_t and uint16_t fields. T is the field's own
    // type, so the parser refuses what would not fit before anything is assigned.
    auto number = [&](auto ServerConfig::*field) -> echo::Result<void> {
        using T = std::remove_reference_t<decltype(c.*field)>;
        auto n = ParseNumber<T>(text, s.flag, s.lo, s.hi);
        if (!n.ok()) return n.error();
        c.*field = n.value();
        return echo::Ok();
    };
    return std::visit(
        [&](auto field) -> echo::Result<void> {
            using F = decltype(field);
            // The branches must be if constexpr: the visitor is compiled once for each type in
            // Field, and calling field(c, text) would not compile for a pointer to a member.
            if constexpr (std::is_same_v<F, Setter>) {
                return field(c, text);
            } else if constexpr (std::is_same_v<F, std::string ServerConfig::*>) {
                c.*field = text;
                return echo::Ok();
            } else if constexpr (std::is_same_v<F, bool ServerConfig::*>) {
                // A switch sets itself; an on/off setting reads its word.
                if (!s.value) {
                    c.*field = true;
                    return echo::Ok();
                }
                // SetBool knows nothing of options, so the flag is put before its message here;
                // ParseNumber is given the flag instead.
                if (auto set = SetBool(c.*field, text); !set.ok())
                    return echo::Error{std::string(s.flag) + ": " + set.error().message};
                return echo::Ok();
            } else {
                return number(field);
            }
        },
        s.field);
}

echo::Result<void> SetListen(ServerConfig& c, const std::string& text) {
    // Splits at the last colon, because an IPv6 host has colons of its own: "[::1]:4001" gives
    // "[::1]" and "4001". A text with no host, such as ":4001", is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return echo::Error{"--listen: expected HOST:PORT, got '" + text + "'"};
    std::string host = text.substr(0, colon);
    // The brackets only set an IPv6 address apart from the port, so the stored host is "::1". The
    // size check leaves a bare "[]" as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    auto port = ParseNumber<uint16_t>(text.substr(colon + 1), "--listen port", 0, 65535);
    if (!port.ok()) return port.error();
    // Host and port are stored only once the port has passed, so a refused text changes neither.
    c.host = host;
    c.port = port.value();
    return echo::Ok();
}

using C = ServerConfig;
// Written out as a double because 1 << 40 would not fit a 32-bit int.
constexpr double kTb = 1099511627776.0;  // 1 << 40

// Built on the first call and shared from then on. The order of the rows is the order in which
// --help, the environment file and the Markdown table show them. The defaults are text, so they
// pass through the same parser as the user's values.
const std::vector<Setting>& Settings() {
    static const std::vector<Setting> settings = {
        {"--listen", "GHOSTD_LISTEN", "HOST:PORT", "127.0.0.1:4001", kNoRange, kNoRange, false,
         "address to listen on (port 0 picks one)", Setter(SetListen)},
        {"--data-dir", "GHOSTD_DATA_DIR", "DIR", nullptr, kNoRange, kNoRange, false,
         "data folder: SQLite database, generated certificates (default $XDG_DATA_HOME/ghostd or "
         "~/.local/share/ghostd)",
         &C::dataDir},
        {"--db", "GHOSTD_DB", "URL|FILE", nullptr, kNoRange, kNoRange, false,
         "postgresql://... to use PostgreSQL, else a SQLite file (default <data-dir>/ghosts.sqlite3)", &C::db},
        {"--level-facts", "GHOSTD_LEVEL_FACTS", "FILE", nullptr, kNoRange, kNoRange, false,
         "the level facts the level tools write (level_facts.json); without them no run is verified and the boards "
         "stay empty",
         &C::levelFacts},
        {"--level-pictures", "GHOSTD_LEVEL_PICTURES", "DIR", nullptr, kNoRange, kNoRange, false,
         "the levels' map pictures (assets/level_pictures) the death maps are drawn over; without them a plain field",
         &C::levelPictures},
        {"--web-root", "GHOSTD_WEB_ROOT", "DIR", nullptr, kNoRange, kNoRange, false,
         "the game's web build (build/web) to serve at /play/; without it /play/ answers 404", &C::webRoot},
        {"--tls-cert", "GHOSTD_TLS_CERT", "FILE", nullptr, kNoRange, kNoRange, false,
         "PEM certificate chain; without it a local CA is made in the data folder", &C::tlsCert},
        {"--tls-key", "GHOSTD_TLS_KEY", "FILE", nullptr, kNoRange, kNoRange, false, "PEM private key of --tls-cert",
         &C::tlsKey},
        {"--threads", "GHOSTD_THREADS", "N", "0", 0, 1024, false, "event-loop threads; 0: one per hardware thread",
         &C::threads},
        {"--max-connections", "GHOSTD_MAX_CONNECTIONS", "N", "4096", 1, 1e6, true,
         "open connections allowed at once; a new connection beyond it is closed at once (each costs about "
         "21 KB; see Benchmarks)",
         &C::maxConnections},
        {"--max-connections-per-address", "GHOSTD_MAX_CONNECTIONS_PER_ADDRESS", "N", "64", 1, 1e6, true,
         "open connections allowed from one client address; a new one beyond it is closed at once",
         &C::maxConnectionsPerAddress},
        {"--max-handshakes", "GHOSTD_MAX_HANDSHAKES", "N", "512", 1, 1e6, true,
         "TLS handshakes under way at once (about 44 KB each): a connection whose hello comes beyond it is "
         "closed at once; no TLS state is made before a connection's first byte",
         &C::maxHandshakes},
        {"--handshake-timeout", "GHOSTD_HANDSHAKE_TIMEOUT", "SECONDS", "5", 0.1, 3600, true,
         "time a new connection may take to finish its TLS handshake", &C::handshakeTimeout},
        {"--read-timeout", "GHOSTD_READ_TIMEOUT", "SECONDS", "10", 0.1, 3600, true,
         "time a started request (or an answer the client does not read) may take", &C::readTimeout},
        {"--idle-timeout", "GHOSTD_IDLE_TIMEOUT", "SECONDS", "30", 0.1, 3600, true,
         "an idle kept-alive connection is closed after this", &C::idleTimeout},
        {"--header-limit", "GHOSTD_HEADER_LIMIT", "BYTES", "16384", 1024, 65000, true,
         "header lines, chunk extensions and trailer lines of one request together; beyond it 431", &C::headerLimit},
        {"--body-limit", "GHOSTD_BODY_LIMIT", "BYTES", "1048576", 1024, 1 << 30, true,
         "largest request body; larger ones get 413", &C::bodyLimit},
        {"--body-memory", "GHOSTD_BODY_MEMORY", "BYTES", "67108864", 1 << 20, kTb, true,
         "request bodies being received at once, all clients together (a chunked body counts as --body-limit); "
         "beyond it 503 with Retry-After: 1",
         &C::bodyMemory},
        {"--header-memory", "GHOSTD_HEADER_MEMORY", "BYTES", "33554432", 1 << 20, kTb, true,
         "buffer room for what clients have sent but not finished, all clients together: read buffers grown "
         "past a connection's own 4 KB for longer header, chunk or trailer lines, and TLS records (about 17 KB "
         "each) still arriving; beyond it 503 with Retry-After: 1",
         &C::headerMemory},
        {"--address-share", "GHOSTD_ADDRESS_SHARE", "FRACTION", "0.125", 0.01, 1, true,
         "of each pool (handshakes, body memory, header memory), one client address may hold at most this "
         "share of what the other addresses leave; beyond it the connection is closed (handshakes) or 503 "
         "with Retry-After: 1",
         &C::addressShare},
        {"--uploads-per-minute", "GHOSTD_UPLOADS_PER_MINUTE", "N", "30", 0, 1e6, true,
         "uploads per client address per minute, beyond it 429 with Retry-After; 0: no limit", &C::uploadsPerMinute},
        {"--shutdown-timeout", "GHOSTD_SHUTDOWN_TIMEOUT", "SECONDS", "10", 1, 3600, true,
         "after SIGTERM, time for running requests and the database to finish: requests still waiting (an "
         "upload not yet committed) are answered 503 about 2 s before it ends, then the process ends even if "
         "the database has not closed",
         &C::shutdownTimeout},
        {"--db-timeout", "GHOSTD_DB_TIMEOUT", "SECONDS", "5", 0.1, 3600, true,
         "longest wait for one database call (PostgreSQL: then the connection is dropped; SQLite: for a lock). "
         "An upload whose commit was not sent is then answered 503 and never stored; one whose commit went "
         "unanswered gets no answer (its retry finds it by its run id). Keep it below --shutdown-timeout",
         &C::dbTimeout},
        {"--upload-threads", "GHOSTD_UPLOAD_THREADS", "N", "0", 0, 256, false,
         "threads that parse, check and compress uploads off the event loops; 0: half the hardware threads",
         &C::uploadThreads},
        {"--store-threads", "GHOSTD_STORE_THREADS", "N", "4", 1, 256, true,
         "threads that read uncached ghost files and random ghosts from the database", &C::storeThreads},
        {"--store-queue", "GHOSTD_STORE_QUEUE", "N", "256", 1, 1e6, true,
         "database reads waiting for the store threads at most; beyond it 503 with Retry-After: 1", &C::storeQueue},
        {"--per-map", "GHOSTD_PER_MAP", "N", "20", 1, 10000, false, "ghosts per level in the ghost list", &C::perMap},
        {"--list-cap", "GHOSTD_LIST_CAP", "N", "500", 1, 100000, false, "ghosts in the ghost list at most",
         &C::listCap},
        {"--nicks", "GHOSTD_NICKS", "N", "50", 0, 10000, false, "spare nicknames in the ghost list", &C::nickCount},
        {"--cache-bytes", "GHOSTD_CACHE_BYTES", "BYTES", "67108864", 0, kTb, false, "memory for cached ghost files",
         &C::cacheBytes},
        {"--log-file", "GHOSTD_LOG_FILE", "FILE", nullptr, kNoRange, kNoRange, false,
         "also append the log to this file (SIGHUP reopens it)", &C::logFile},
        {"--access-log", "GHOSTD_ACCESS_LOG", "on|off", "on", kNoRange, kNoRange, false, "one log line per request",
         &C::accessLog},
        {"--import", nullptr, "DIR", nullptr, kNoRange, kNoRange, false,
         "seed the store from the ghost record files (*.json) in DIR, then exit", &C::importDir},
        {"--init", nullptr, nullptr, nullptr, kNoRange, kNoRange, false,
         "accept an empty (0-byte) database file and make a new store in it", &C::init},
        {"--settings-markdown", nullptr, nullptr, nullptr, kNoRange, kNoRange, false,
         "print the table of limits as the README shows it, and exit", &C::settingsMarkdown},
        {"--settings-conf", nullptr, nullptr, nullptr, kNoRange, kNoRange, false,
         "print every setting as a commented environment file (the packaged /etc/ghostd/ghostd.conf), and exit",
         &C::settingsConf},
        {"--version", nullptr, nullptr, nullptr, kNoRange, kNoRange, false, "print the version and exit", &C::version},
        {"--help", nullptr, nullptr, nullptr, kNoRange, kNoRange, false, "print this help and exit", &C::help},
    };
    return settings;
}

std::string DefaultDataDir(const EnvLookup& env) {
    // An empty variable counts as unset here and the next choice is tried. XDG_DATA_HOME=/x gives
    // "/x/ghostd".
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg + "/ghostd";
    if (auto home = env("HOME"); home && !home->empty()) return *home + "/.local/share/ghostd";
    // With neither variable the folder is relative, so it depends on the directory the process was
    // started in.
    return "ghostd-data";
}

}  // namespace

// Only these two beginnings, in lower case, select PostgreSQL. Any other text in db, the empty one
// included, means SQLite.
bool ServerConfig::UsesPostgres() const {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

// Meant for when UsesPostgres() is false, since otherwise it would return the URL itself. The
// default path needs dataDir, which ParseServerConfig fills in last.
std::string ServerConfig::SqlitePath() const {
    return db.empty() ? dataDir + "/ghosts.sqlite3" : db;
}

std::optional<std::string> ProcessEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // Unset and empty are different: an empty variable comes back as an empty string and is
    // applied like any other value, so GHOSTD_THREADS= is refused as not a number and does not
    // fall back to the default.
    if (!value) return std::nullopt;
    return std::string(value);
}

echo::Result<ServerConfig> ParseServerConfig(const std::vector<std::string>& args, const EnvLookup& env) {
    ServerConfig config;
    for (const Setting& setting : Settings()) {
        if (!setting.defaultValue) continue;
        // Apply is called outside the assert so that the defaults are still set when NDEBUG
        // removes the assert; set is then unused, hence the attribute.
        [[maybe_unused]] auto set = Apply(setting, config, setting.defaultValue);
        assert(set.ok() && "a default passes its own setting's check");
    }
    for (const Setting& setting : Settings()) {
        if (!setting.env) continue;
        if (auto value = env(setting.env)) {
            if (auto set = Apply(setting, config, *value); !set.ok()) {
                // Names the variable before the option, so the user can tell where the bad value
                // came from: "GHOSTD_THREADS: --threads: 'x' is not a number from 0 to 1024".
                return echo::Error{std::string(setting.env) + ": " + set.error().message};
            }
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Splits "--db=VALUE" at the first "=", so the value may hold more of them, as a URL with
        // a query does.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        if (arg == "-h") arg = "--help";
        const Setting* found = nullptr;
        for (const Setting& setting : Settings()) {
            // An option must be spelled in full: "--thread" does not match "--threads" and ends in
            // the error below.
            if (arg == setting.flag) found = &setting;
        }
        if (!found) return echo::Error{"unknown option '" + args[i] + "' (see --help)"};
        std::string value;
        if (found->value) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like and moves i past it, so it is not
                // read again as an option. If an option is given twice, the later value wins.
                value = args[++i];
            } else {
                return echo::Error{std::string(found->flag) + " needs a value " + found->value};
            }
        } else if (inlineValue) {
            // A switch is turned on by being named, so "--init=1" is an error. For a switch alone
            // value stays empty, and Apply does not read it.
            return echo::Error{std::string(found->flag) + " takes no value"};
        }
        if (auto set = Apply(*found, config, value); !set.ok()) return set.error();
    }
    // Done after all three passes, so a folder given by variable or option wins. An empty value
    // given on purpose also ends up at the default.
    if (config.dataDir.empty()) config.dataDir = DefaultDataDir(env);
    // Both empty or both set compare equal and pass; only one without the other is refused.
    if (config.tlsCert.empty() != config.tlsKey.empty()) {
        return echo::Error{"--tls-cert and --tls-key go together"};
    }
    return config;
}

std::string ServerHelpText() {
    std::string text =
        "Usage: ghostd [OPTIONS]\n"
        "The Echo Run ghost service: HTTPS + JSON; stores uploaded runs and serves the ghost list,\n"
        "ghost files and random ghosts.\n\nRoutes:";
    // The routes come from the service's own table, so the help shows what is really served. A
    // prefix route is marked with "...".
    for (const RouteSpec& route : GhostService::Routes()) {
        text += std::string(" ") + std::string(route.method) + " " + std::string(route.path);
        if (route.prefix) text += "...";
    }
    text += "\n\nOptions (each also read from the environment variable shown; options win):\n";
    for (const Setting& setting : Settings()) {
        std::string left = std::string("  ") + setting.flag;
        if (setting.value) left += std::string(" ") + setting.value;
        // Lines the help texts up at one column. A longer left part is not cut:
        // "--max-connections-per-address N" takes 33 characters with its indent, and its help
        // follows after one space.
        if (left.size() < 30) left.resize(30, ' ');
        text += left + " " + setting.help;
        if (setting.defaultValue) text += std::string(" (default ") + setting.defaultValue + ")";
        if (setting.env) text += std::string(" [") + setting.env + "]";
        text += "\n";
    }
    text +=
        "\nWithout --tls-cert/--tls-key the first start writes a local CA (ca.pem) and a server\n"
        "certificate for localhost and 127.0.0.1 into the data folder; clients trust ca.pem.\n"
        "A missing or expiring (30 days) server certificate is issued again from that CA.\n"
        "SIGTERM or SIGINT stops accepting, lets running requests finish and closes the store\n"
        "within --shutdown-timeout; a second one is ignored, a third (or SIGQUIT) ends at once.\n"
        "SIGHUP reopens the log file (after log rotation) and goes on serving.\n";
    return text;
}

std::string SettingsConf() {
    std::string text =
        "# ghostd's settings for ghostd.service, which reads this file as its environment: one\n"
        "# GHOSTD_NAME=value per line. A line left commented keeps the default it shows; see ghostd --help.\n"
        "# The service sets GHOSTD_DATA_DIR=/var/lib/ghostd and GHOSTD_LOG_FILE=/var/log/ghostd/ghostd.log\n"
        "# itself. After a change: systemctl restart ghostd (raise TimeoutStopSec in a drop-in if\n"
        "# GHOSTD_SHUTDOWN_TIMEOUT goes past 25 s).\n";
    char range[96];
    for (const Setting& setting : Settings()) {
        // Options that exist only on the command line have no place in an environment file. A row
        // that has a variable must also have a value word, because the next line adds
        // setting.value without a null check.
        if (!setting.env) continue;
        text += std::string("\n# ") + setting.flag + " " + setting.value + ": " + setting.help;
        if (IsNumber(setting.field)) {
            std::snprintf(range, sizeof range, " (%.15g to %.15g)", setting.lo, setting.hi);
            text += range;
        }
        // No space follows this "#", unlike the lines of prose, so deleting one character turns
        // the line into a working setting. A row without a default shows nothing after the "=".
        text += std::string("\n#") + setting.env + "=" + (setting.defaultValue ? setting.defaultValue : "") + "\n";
    }
    return text;
}

std::string SettingsMarkdown() {
    std::string text = "| option | variable | default | range | what it bounds |\n|---|---|---|---|---|\n";
    char range[96];
    for (const Setting& setting : Settings()) {
        // Rows marked as limits must have both a value word and a variable, as both are joined
        // below without a null check.
        if (!setting.limit) continue;
        std::snprintf(range, sizeof range, "%.15g – %.15g", setting.lo, setting.hi);
        text += std::string("| `") + setting.flag + " " + setting.value + "` | `" + setting.env + "` | " +
                (setting.defaultValue ? setting.defaultValue : "") + " | " + (IsNumber(setting.field) ? range : "") +
                " | " + setting.help + " |\n";
    }
    return text;
}

std::string RedactDatabaseUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    // Without a scheme the text is a SQLite file name and is returned unchanged.
    if (scheme == std::string::npos) return url;
    // Both searches start three characters on, past "://", so the scheme's own colon is not taken
    // for the one before the password.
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
        // 9 is the length of "password=". The cut is made in out, not url, so the masking above is
        // kept, and later parameters stay: "?password=x&a=1" becomes "?password=***&a=1".
        out = out.substr(0, pw + 9) + "***" + (end == std::string::npos ? "" : out.substr(end));
    }
    return out;
}

}  // namespace ghostd
