// Every PostgreSQL call waits at most the store's own time-out: an upload whose database stops
// answering (a backend stopped, a table locked) is answered 503 in time, and the 503 is true: the
// upload is not stored then or later, and sending it again stores it once.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"
#include "tests/server/store/store_backend.h"

namespace ghostd::test {
namespace {

using namespace std::chrono_literals;

// A connection of the test's own to its schema, for locks and counts.
class Admin {
public:
    explicit Admin(const std::string& url) : conn_(PQconnectdb(url.c_str())) {}
    ~Admin() { PQfinish(conn_); }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;
    bool Ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    // The first column of each row.
    std::vector<std::string> Column(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        std::vector<std::string> values;
        for (int i = 0; i < PQntuples(r); ++i) values.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        return values;
    }
    void Run(const std::string& sql) { PQclear(PQexec(conn_, sql.c_str())); }
    int Count() { return std::stoi(Column("SELECT count(*) FROM ghosts").at(0)); }

private:
    PGconn* conn_;
};

class GhostdDatabaseDeadlineTest : public testing::Test {
protected:
    void SetUp() override {
        GHOSTD_SKIP_WITHOUT_BACKEND(Backend::Postgres);
        echo::SetLogToStderr(false);
        db_ = std::make_unique<TestDatabase>(Backend::Postgres);
        StoreOptions store = db_->Options();
        store.dbTimeoutSeconds = 1;
        TestServerSettings settings;
        settings.store = store;
        settings.service.uploadsPerMinute = 0;
        server_ = std::make_unique<TestGhostd>(Backend::Postgres, settings);
        admin_ = std::make_unique<Admin>(db_->PgTestUrl());
        ASSERT_TRUE(admin_->Ok());
    }
    void TearDown() override {
        server_.reset();
        admin_.reset();
        db_.reset();
        echo::SetLogToStderr(true);
    }

    // Uploads one run; its status and how long the answer took.
    std::pair<int, std::chrono::steady_clock::duration> Upload(const std::string& nick) {
        const auto record = MakeRecord("Level1", nick, "success");
        TestClient client(server_->BaseUrl(), server_->CaFile());
        const auto start = std::chrono::steady_clock::now();
        const int status = client.Post("/ghostupload", UploadBody(record, RecordText(record))).status;
        return {status, std::chrono::steady_clock::now() - start};
    }

    // The server's backends of this test, but the test's own.
    std::vector<std::string> ServerBackends() {
        return admin_->Column("SELECT pid FROM pg_stat_activity WHERE application_name = '" + db_->Schema() +
                              "' AND pid <> pg_backend_pid()");
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TestGhostd> server_;
    std::unique_ptr<Admin> admin_;
};

TEST_F(GhostdDatabaseDeadlineTest, ALockedTableAnswers503InTimeAndTheUploadIsNeverStored) {
    ASSERT_EQ(Upload("Ann").first, 200);
    admin_->Run("BEGIN");
    admin_->Run("LOCK TABLE ghosts IN ACCESS EXCLUSIVE MODE");
    const auto [status, took] = Upload("Bob");
    EXPECT_EQ(status, 503);
    EXPECT_LT(took, 10s);  // the time-out is 1 s; the server's own statement time-out is 15 s
    admin_->Run("ROLLBACK");
    EXPECT_EQ(admin_->Count(), 1);
    EXPECT_EQ(Upload("Bob").first, 200);  // sent again, it is stored once
    EXPECT_EQ(admin_->Count(), 2);
}

TEST_F(GhostdDatabaseDeadlineTest, AStoppedBackendAnswers503InTimeAndTheUploadIsNeverStored) {
    ASSERT_EQ(Upload("Ann").first, 200);
    const std::vector<std::string> stopped = ServerBackends();
    ASSERT_FALSE(stopped.empty());
    for (const std::string& pid : stopped) ASSERT_EQ(kill(std::stoi(pid), SIGSTOP), 0) << pid;
    const auto [status, took] = Upload("Bob");
    for (const std::string& pid : stopped) kill(std::stoi(pid), SIGCONT);
    EXPECT_EQ(status, 503);
    EXPECT_LT(took, 10s);
    // The stopped backend, running again, finds its client gone and ends without committing.
    const auto gone = [&] {
        size_t left = 0;
        for (const std::string& pid : ServerBackends()) left += std::count(stopped.begin(), stopped.end(), pid);
        return left < stopped.size();
    };
    EXPECT_TRUE(WaitFor(gone));
    EXPECT_EQ(admin_->Count(), 1);
    EXPECT_EQ(Upload("Bob").first, 200);  // the writer connects again
    EXPECT_EQ(admin_->Count(), 2);
}

}  // namespace
}  // namespace ghostd::test
