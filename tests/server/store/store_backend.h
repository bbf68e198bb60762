#pragma once
// Test backends for the ghost store: a SQLite file in a fresh temporary folder, or a fresh
// PostgreSQL schema on the cluster named by ECHO_TEST_PG_URL (scripts/pg-test-cluster.sh start).

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/store/ghost_store.h"

namespace ghostd::test {

enum class Backend { Sqlite, Postgres };

inline const char* BackendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

/// The PostgreSQL URL from ECHO_TEST_PG_URL, or empty.
inline std::string PgUrl() {
    const char* url = std::getenv("ECHO_TEST_PG_URL");
    return url ? url : "";
}

/// True when the PostgreSQL tests must run (ECHO_TEST_PG_REQUIRED=1, as the test command sets):
/// without a cluster they then fail instead of skipping.
inline bool PgRequired() {
    const char* required = std::getenv("ECHO_TEST_PG_REQUIRED");
    return required && std::string(required) == "1";
}

/// Ends the current test when it needs PostgreSQL and ECHO_TEST_PG_URL names none: a skip for a
/// developer running one program by hand, a failure under the test command (PgRequired).
#define ECHO_SKIP_WITHOUT_PG()                                                                       \
    do {                                                                                             \
        if (::ghostd::test::PgUrl().empty()) {                                                       \
            if (::ghostd::test::PgRequired())                                                        \
                GTEST_FAIL() << "ECHO_TEST_PG_URL is not set but ECHO_TEST_PG_REQUIRED=1: the test " \
                                "command needs its PostgreSQL cluster (scripts/pg-test-cluster.sh)"; \
            GTEST_SKIP() << "ECHO_TEST_PG_URL is not set; run scripts/pg-test-cluster.sh start";     \
        }                                                                                            \
    } while (false)

/// One isolated database for one test; removed when it goes.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend) : backend_(backend) {
        static std::atomic<int> counter{0};
        std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++);
        if (backend == Backend::Sqlite) {
            folder_ = std::filesystem::temp_directory_path() / ("ghostd_store_test_" + tag);
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
        } else {
            schema_ = "store_test_" + tag;
            Admin("CREATE SCHEMA " + schema_);
        }
    }
    ~TestDatabase() {
        if (backend_ == Backend::Sqlite) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        } else {
            Admin("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    /// Options that open this database.
    StoreOptions Options() const {
        StoreOptions options;
        if (backend_ == Backend::Sqlite) {
            options.sqlitePath = (folder_ / "ghosts.db").string();
        } else {
            options.postgresUrl = Url();
        }
        options.refreshSeconds = 0;  // tests call Refresh() themselves
        return options;
    }

    /// The text the upload-stream child takes to open this database.
    std::string ChildTarget() const { return backend_ == Backend::Sqlite ? "sqlite:" + Options().sqlitePath : Url(); }

private:
    // Every connection of this test sees only its own schema.
    std::string Url() const {
        std::string base = PgUrl();
        return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
               "&application_name=" + schema_;
    }

public:
    /// Runs one statement on the cluster as an administrator (PostgreSQL only).
    static void Admin(const std::string& sql) {
        PGconn* conn = PQconnectdb(PgUrl().c_str());
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        if (PQstatus(conn) == CONNECTION_OK) PQclear(PQexec(conn, sql.c_str()));
        PQfinish(conn);
    }
    /// The schema (and application name) of this test's PostgreSQL connections.
    const std::string& Schema() const { return schema_; }
    /// A URL whose connections see only this test's schema.
    std::string PgTestUrl() const { return Url(); }

private:
    Backend backend_;
    std::filesystem::path folder_;
    std::string schema_;
};

/// A ghost with the given level, type and nick; the ghost text names its level and a serial.
inline NewGhost MakeGhost(const std::string& mapid, const std::string& type, const std::string& nick, int serial = 0) {
    NewGhost g;
    g.mapid = mapid;
    g.mapname = mapid;
    g.nick = nick;
    g.flag = "tr";
    g.type = type;
    g.time = 1000 + serial;
    g.len = 3;
    g.distance = 42;
    g.version = "0.1.0";
    g.ghostText =
        "{\"mapid\":\"" + mapid + "\",\"serial\":" + std::to_string(serial) + ",\"moves\":[[0,0,0],[1,0,0],[2,0,0]]}";
    g.clientIp = "127.0.0.1";
    return g;
}

}  // namespace ghostd::test
