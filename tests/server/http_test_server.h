#pragma once
// Starts the whole ghost service in the test process: a fresh store (SQLite, or PostgreSQL when
// ECHO_TEST_PG_URL is set), the routes and the HTTPS transport on an ephemeral 127.0.0.1 port with
// a freshly generated local CA. Also builds ghost records and upload bodies the way the game does.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "game/record/ghost_data.h"
#include "server/http/ghost_service.h"
#include "server/http/http_server.h"
#include "server/store/ghost_store.h"
#include "tests/server/store/store_backend.h"

namespace ghostd::test {

/// A clock the test advances by hand (milliseconds).
struct ManualClock {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(1'000'000);
    MonotonicClock Fn() const {
        auto n = now;
        return [n] { return n->load(); };
    }
    void Advance(int64_t ms) { now->fetch_add(ms); }
};

/// Wraps a store so that a test can hold Insert open (graceful shutdown) or see calls.
class StoreDecorator : public GhostStore {
public:
    explicit StoreDecorator(GhostStore& inner) : inner_(inner) {}
    echo::Result<GhostMeta> Insert(NewGhost ghost) override {
        if (beforeInsert) beforeInsert();
        return inner_.Insert(std::move(ghost));
    }
    void InsertAsync(NewGhost ghost, InsertDone done) override {
        if (beforeInsert) beforeInsert();
        if (!beforeInsertDone) return inner_.InsertAsync(std::move(ghost), std::move(done));
        inner_.InsertAsync(std::move(ghost),
                           [hook = beforeInsertDone, done = std::move(done)](echo::Result<GhostMeta> stored) {
                               hook();
                               done(std::move(stored));
                           });
    }
    std::shared_ptr<const ListSnapshot> List() override { return inner_.List(); }
    uint64_t ListVersion() override { return inner_.ListVersion(); }
    echo::Result<std::optional<GhostFile>> File(int64_t id) override {
        if (beforeRead) beforeRead();
        return inner_.File(id);
    }
    std::optional<GhostFile> CachedFile(int64_t id) override { return inner_.CachedFile(id); }
    echo::Result<std::shared_ptr<const Board>> LevelBoard(const std::string& mapid,
                                                          const std::string& levelVersion) override {
        return inner_.LevelBoard(mapid, levelVersion);
    }
    echo::Result<std::shared_ptr<const DeathMap>> LevelDeaths(const std::string& mapid,
                                                              const std::string& levelVersion) override {
        return inner_.LevelDeaths(mapid, levelVersion);
    }
    echo::Result<std::optional<GhostMeta>> Meta(int64_t id) override { return inner_.Meta(id); }
    echo::Result<std::optional<GhostFile>> Random(const std::string& mapid) override {
        if (beforeRead) beforeRead();
        return inner_.Random(mapid);
    }
    int64_t Count() override { return inner_.Count(); }
    echo::Result<void> Refresh() override { return inner_.Refresh(); }
    void Close() override { inner_.Close(); }

    std::function<void()> beforeInsert;      // runs on the server thread at the start of each Insert
    std::function<void()> beforeRead;        // runs at the start of each File and Random call
    std::function<void()> beforeInsertDone;  // runs on the writer thread before a commit is told

private:
    GhostStore& inner_;
};

/// What a test may change about the service it starts.
struct TestServerSettings {
    ServiceOptions service;
    HttpServerOptions http;             // host, port, certificate are filled in by the fixture
    MonotonicClock clock;               // default: the steady clock
    std::optional<StoreOptions> store;  // another instance's database; default: a fresh one of its own
};

/// One running service on 127.0.0.1; stops and cleans up when it goes.
class TestGhostd {
public:
    TestGhostd(Backend backend, TestServerSettings settings = {});
    ~TestGhostd();

    /// "https://localhost:PORT".
    std::string BaseUrl() const;
    /// The CA certificate that verifies the server.
    std::string CaFile() const { return caFile_; }
    int Port() const { return server_ ? server_->Port() : 0; }
    /// The store behind the service (through the decorator).
    StoreDecorator& Store() { return *decorator_; }
    GhostService& Service() { return *service_; }
    HttpServer& Server() { return *server_; }
    /// Stops the transport gracefully (idempotent).
    void Stop();

private:
    std::filesystem::path folder_;
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<GhostStore> store_;
    std::unique_ptr<StoreDecorator> decorator_;
    std::unique_ptr<GhostService> service_;
    std::unique_ptr<HttpServer> server_;
    std::string caFile_;
};

/// A ghost record as the game writes it: samples count up along x.
echo::game::GhostData MakeRecord(const std::string& mapid, const std::string& nick, const std::string& type,
                                 int samples = 3);
/// The record's file text (compact JSON, as the recorder writes it).
std::string RecordText(const echo::game::GhostData& record);
/// An upload body for the record carrying fileText as its ghost, as the game sends it.
std::string UploadBody(const echo::game::GhostData& record, const std::string& fileText,
                       const std::string& version = "1.2.3");

/// The backends to run on: SQLite always, PostgreSQL as well (skipped when ECHO_TEST_PG_URL is
/// unset, failed under the test command).
inline std::string BackendLabel(const testing::TestParamInfo<Backend>& info) {
    return BackendName(info.param);
}

/// Skips the current test when it needs PostgreSQL and none is configured.
#define GHOSTD_SKIP_WITHOUT_BACKEND(backend)                                        \
    do {                                                                            \
        if ((backend) == ::ghostd::test::Backend::Postgres) ECHO_SKIP_WITHOUT_PG(); \
    } while (false)

}  // namespace ghostd::test
