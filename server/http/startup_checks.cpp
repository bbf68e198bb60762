/*
 * Looks at files and process limits before serving begins. The three functions share no state and
 * can run in any order. One judges a database file by its type, size and first bytes, one turns
 * loose key permissions into a message, and one lifts the process's descriptor limit.
 */
#include "server/http/startup_checks.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace ghostd {

echo::Result<void> CheckSqliteFile(const std::string& path, bool init) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return echo::Ok();  // the store creates it
    if (init) return echo::Ok();
    if (!S_ISREG(st.st_mode)) return echo::Error{"the database " + path + " is not a file"};
    if (st.st_size == 0) {
        return echo::Error{"the database file " + path +
                           " is empty (0 bytes); start once with --init to make a new store in it"};
    }
    // Every SQLite database starts with this text; anything else was never one of our stores.
    static constexpr char kMagic[] = "SQLite format 3";
    // The size includes the terminating NUL, so 16 bytes are compared: 15 characters and the zero
    // byte. A 10-byte file gives gcount 10 and is refused.
    std::array<char, sizeof kMagic> head{};
    std::ifstream file(path, std::ios::binary);
    file.read(head.data(), head.size());
    if (file.gcount() != static_cast<std::streamsize>(head.size()) ||
        std::string(head.data(), head.size()) != std::string(kMagic, sizeof kMagic)) {
        return echo::Error{"the database file " + path +
                           " is not a SQLite database; give another --db, or --init to try it anyway"};
    }
    return echo::Ok();
}

std::string KeyFileWarning(const std::string& path) {
    struct stat st {};
    // Mode 0640 masked with 077 leaves 040 and warns; 0600 leaves 0 and stays silent.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "the key file " + path + " can be read by other users (mode " + mode + "); chmod 600 it";
}

long RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // -1 means unlimited here and a failed getrlimit above; if setrlimit failed, this is the old
    // soft limit.
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(limit.rlim_cur);
}

}  // namespace ghostd
