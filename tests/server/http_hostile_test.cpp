// The ghostd program against hostile clients and operator faults, on 127.0.0.1 (and 127.0.0.2 as a
// second client address): requests that never end their header lines, one address opening a
// thousand connections, a process out of descriptors, repeated SIGTERMs during the drain, and the
// start-up checks of its files.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ghostd_program.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// CPU time (user + system) the process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold spaces) start at the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A plain TCP connection from source (an address of the loopback net) to 127.0.0.1:port; -1 when
// it fails.
int ConnectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the server has closed this connection (a read sees the end or a reset).
bool ClosedByServer(int fd) {
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds) close(fd);
    }
};

class GhostdHostileTest : public GhostdFolderTest {
protected:
    GhostdHostileTest() : GhostdFolderTest("ghostd_hostile_test_") {}

    // Starts ghostd on a free port with extra arguments (through prlimit when limits are given).
    std::unique_ptr<GhostdProgram> Start(const std::vector<std::string>& extra,
                                         const std::vector<std::string>& prlimit = {}) {
        std::vector<std::string> args = {"--data-dir", Data().string(), "--db",      Db(),
                                         "--listen",   "127.0.0.1:0",   "--threads", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string executable = GHOSTD_PROGRAM;
        if (!prlimit.empty()) {
            std::vector<std::string> wrapped = prlimit;
            wrapped.push_back("--");
            wrapped.push_back(executable);
            wrapped.insert(wrapped.end(), args.begin(), args.end());
            args = std::move(wrapped);
            executable = "/usr/bin/prlimit";
        }
        auto program = std::make_unique<GhostdProgram>(executable, args, (dir_ / "stderr.txt").string());
        port_ = program->ListenPort();
        return program;
    }

    fs::path Data() const { return dir_ / "data"; }
    std::string Ca() const { return (Data() / "ca.pem").string(); }
    std::string Base() const { return "https://localhost:" + std::to_string(port_); }

    int port_ = 0;
};

TEST_P(GhostdHostileTest, EndlessTrailersAndChunkExtensionsAreRefusedWithoutHoldingThem) {
    auto program = Start({});
    ASSERT_GT(port_, 0) << program->Err();
    TestClient client(Base(), Ca());
    ASSERT_EQ(client.Get("/healthz").status, 200);
    const std::string head =
        "POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::string start;
    } cases[] = {
        {"trailer", head + "2\r\n{}\r\n0\r\nX-Pad: "},
        {"chunk extension", head + "2;pad="},
    };
    const std::string piece(64 << 10, 'a');
    constexpr size_t kSent = 50u << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = ResidentBytes(program->pid);
        TlsConnection connection(port_, Ca());
        ASSERT_TRUE(connection.Send(c.start));
        const std::string answer = connection.StreamUntilAnswered(piece, kSent);
        EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer.substr(0, 200);
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer.substr(0, 400);
        const size_t after = ResidentBytes(program->pid);
        EXPECT_LT(after, before + (20u << 20)) << "resident " << before << " -> " << after;
        EXPECT_EQ(client.Get("/healthz").status, 200);
    }
}

TEST_P(GhostdHostileTest, OneAddressHoldingItsShareLeavesOthersServed) {
    // 1,000 connections need more descriptors than a default soft limit gives this test.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 1200) GTEST_SKIP() << "needs 1200 descriptors, the hard limit is " << limit.rlim_max;
    const rlimit saved = limit;
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1200);
    setrlimit(RLIMIT_NOFILE, &limit);

    auto program = Start({"--max-connections-per-address", "64", "--handshake-timeout", "60"});
    ASSERT_GT(port_, 0) << program->Err();
    {
        Sockets held;
        for (int i = 0; i < 1000; ++i) {
            const int fd = ConnectFrom("127.0.0.2", port_);
            ASSERT_GE(fd, 0) << "connection " << i << ": " << strerror(errno);
            held.fds.push_back(fd);
        }
        // Every connection beyond the address's 64 is closed at once; the 64 stay open.
        auto closed = [&] {
            int count = 0;
            for (int fd : held.fds) count += ClosedByServer(fd) ? 1 : 0;
            return count;
        };
        EXPECT_TRUE(WaitFor([&] { return closed() >= 936; })) << closed();
        EXPECT_EQ(closed(), 936);
        TestClient other(Base(), Ca());
        EXPECT_EQ(other.Get("/healthz").status, 200);
        EXPECT_EQ(other.Get("/ghost-api/get_ghosts/").status, 200);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_P(GhostdHostileTest, OutOfDescriptorsTheAcceptLoopPausesInsteadOfSpinning) {
    auto program = Start({"--threads", "1", "--handshake-timeout", "60"}, {"--nofile=64:64"});
    ASSERT_GT(port_, 0) << program->Err();
    EXPECT_NE(program->Err().find("exceeds the 64 open files"), std::string::npos) << program->Err();
    {
        Sockets held;
        for (int i = 0; i < 80; ++i) {
            const int fd = ConnectFrom("127.0.0.1", port_);
            ASSERT_GE(fd, 0);
            held.fds.push_back(fd);
        }
        ASSERT_TRUE(WaitFor([&] { return program->Err().find("accept failed") != std::string::npos; }))
            << program->Err();
        // A loop retrying at once burns a whole core; paused, it wakes a few times a second.
        const double cpuBefore = CpuSeconds(program->pid);
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(2s);
        const double cpu = CpuSeconds(program->pid) - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        EXPECT_LT(cpu / wall, 0.05) << cpu << " s of CPU in " << wall << " s";
        // One report per interval, not one per failed accept.
        const std::string err = program->Err();
        size_t reports = 0;
        for (size_t at = err.find("accept failed"); at != std::string::npos; at = err.find("accept failed", at + 1))
            ++reports;
        EXPECT_LE(reports, 2u) << err;
    }
    // Once the connections are gone, new clients are served again.
    EXPECT_TRUE(WaitFor([&] {
        TestClient client(Base(), Ca());
        return client.Get("/healthz").status == 200;
    }));
}

// An upload whose body is half sent when the signals come: after two SIGTERMs it is still
// answered 200 and stored; a third ends the process at once.
TEST_P(GhostdHostileTest, RepeatedSigtermsDuringTheDrain) {
    const struct {
        int terms;
        bool stored;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.terms) + " SIGTERMs");
        fs::remove(dir_ / "stderr.txt");
        auto program = Start({});
        ASSERT_GT(port_, 0) << program->Err();
        const auto record = MakeRecord("Level1", "Drain" + std::to_string(c.terms), "success");
        const std::string body = UploadBody(record, RecordText(record));
        TlsConnection upload(port_, Ca());
        // The 100 Continue says the server holds the request and waits for its body.
        ASSERT_TRUE(upload.StartUpload(body.size()));
        ASSERT_TRUE(upload.Send(body.substr(0, body.size() / 2)));
        kill(program->pid, SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return program->Err().find("finishing running requests") != std::string::npos; }))
            << program->Err();
        // Signals of one kind do not queue: each is sent once the one before was taken.
        auto agains = [&] {
            const std::string err = program->Err();
            size_t count = 0;
            for (size_t at = err.find("SIGTERM again"); at != std::string::npos; at = err.find("SIGTERM again", at + 1))
                ++count;
            return count;
        };
        for (int i = 1; i < c.terms; ++i) {
            kill(program->pid, SIGTERM);
            if (i + 1 < c.terms || c.stored) {
                ASSERT_TRUE(WaitFor([&] { return agains() == static_cast<size_t>(i); })) << program->Err();
            }
        }
        if (!c.stored) {
            EXPECT_EQ(program->Wait(), 1);
            EXPECT_NE(program->Err().find("a third time, ending at once"), std::string::npos) << program->Err();
            continue;
        }
        ASSERT_TRUE(upload.Send(body.substr(body.size() / 2)));
        const std::string answer = upload.ReadAnswer();
        EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
        EXPECT_EQ(program->Wait(), 0) << program->Err();
        auto store = GhostStore::Open(db_->Options());
        ASSERT_TRUE(store.ok());
        const auto list = (*store)->List();
        ASSERT_EQ(list->ghosts.size(), 1u);
        EXPECT_EQ(list->ghosts[0].nick, "Drain2");
        (*store)->Close();
    }
}

// Another process holds the SQLite file's write lock, as a frozen disk would stall a commit: the
// upload waiting for it hears 503 when the shutdown time is up, and the process ends in time.
TEST_P(GhostdHostileTest, ALockedDatabaseDoesNotHoldUpTheShutdown) {
    if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "a SQLite file's lock";
    auto program = Start({"--shutdown-timeout", "3"});
    ASSERT_GT(port_, 0) << program->Err();
    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open(Db().c_str(), &lock), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto record = MakeRecord("Level1", "Locked", "success");
    const std::string body = UploadBody(record, RecordText(record));
    TlsConnection upload(port_, Ca());
    ASSERT_TRUE(upload.StartUpload(body.size()));
    ASSERT_TRUE(upload.Send(body));
    TestClient client(Base(), Ca());
    EXPECT_EQ(client.Get("/healthz").status, 200);
    const auto signalled = std::chrono::steady_clock::now();
    kill(program->pid, SIGTERM);
    const std::string answer = upload.ReadAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"res\":\"rejected\""), std::string::npos) << answer;
    EXPECT_EQ(program->Wait(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 8s);
    EXPECT_NE(program->Err().find("did not finish within --shutdown-timeout"), std::string::npos) << program->Err();
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);
}

// PostgreSQL's backends stopped (SIGSTOP) while an upload waits: the upload hears a true 503 at the
// database time-out (its commit was never sent), SIGTERM ends the process cleanly within
// --shutdown-timeout, and the upload is not stored once the backends run again.
TEST_P(GhostdHostileTest, AStoppedPostgresDoesNotHoldUpTheShutdown) {
    if (GetParam() != Backend::Postgres) GTEST_SKIP() << "PostgreSQL's backends";
    auto program = Start({"--shutdown-timeout", "6", "--db-timeout", "2", "--uploads-per-minute", "0"});
    ASSERT_GT(port_, 0) << program->Err();
    const auto record = MakeRecord("Level1", "Stopped", "success");
    const std::string body = UploadBody(record, RecordText(record));
    TestClient client(Base(), Ca());
    ASSERT_EQ(client.Post("/ghostupload", body).status, 200);
    auto column = [&](const std::string& sql) {
        std::vector<std::string> values;
        PGconn* conn = PQconnectdb(db_->PgTestUrl().c_str());
        PGresult* r = PQexec(conn, sql.c_str());
        for (int i = 0; i < PQntuples(r); ++i) values.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        PQfinish(conn);
        return values;
    };
    const std::vector<std::string> backends = column("SELECT pid FROM pg_stat_activity WHERE application_name = '" +
                                                     db_->Schema() + "' AND pid <> pg_backend_pid()");
    ASSERT_FALSE(backends.empty());
    for (const std::string& pid : backends) ASSERT_EQ(kill(std::stoi(pid), SIGSTOP), 0);
    TlsConnection upload(port_, Ca());
    ASSERT_TRUE(upload.StartUpload(body.size()));
    ASSERT_TRUE(upload.Send(body));
    const auto signalled = std::chrono::steady_clock::now();
    kill(program->pid, SIGTERM);
    const std::string answer = upload.ReadAnswer();
    EXPECT_EQ(program->Wait(), 0) << program->Err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 6s);
    for (const std::string& pid : backends) kill(std::stoi(pid), SIGCONT);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    // Once the abandoned backend has seen its client go, only the first upload is stored.
    EXPECT_TRUE(WaitFor([&] {
        return column("SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + db_->Schema() +
                      "' AND pid <> pg_backend_pid()")
                   .at(0) == "0";
    }));
    EXPECT_EQ(column("SELECT count(*) FROM ghosts").at(0), "1");
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostdHostileTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendLabel);

// Start-up on SQLite files an operator may have damaged or left open to others.
class GhostdStartupTest : public GhostdHostileTest {};

TEST_P(GhostdStartupTest, DamagedFilesStopTheStartWithAClearError) {
    // A first start makes the CA and the certificates this test then takes apart.
    {
        auto first = Start({});
        ASSERT_GT(port_, 0) << first->Err();
    }
    const std::string caPem = [&] {
        std::ifstream in(Ca());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    const fs::path db = dir_ / "own.sqlite3";
    const struct {
        const char* name;
        std::function<void()> damage;
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {"CA key missing",
         [&] { fs::rename(Data() / "ca-key.pem", dir_ / "ca-key.keep"); },
         {},
         "ca.pem is there without"},
        {"CA certificate missing",
         [&] {
             fs::rename(dir_ / "ca-key.keep", Data() / "ca-key.pem");
             fs::rename(Data() / "ca.pem", dir_ / "ca.keep");
         },
         {},
         "ca-key.pem is there without"},
        {"empty database",
         [&] {
             fs::rename(dir_ / "ca.keep", Data() / "ca.pem");
             std::ofstream(db).flush();
         },
         {"--db", db.string()},
         "is empty (0 bytes); start once with --init"},
        {"not a database",
         [&] { std::ofstream(db) << "ghosts, one a line\n"; },
         {"--db", db.string()},
         "is not a SQLite database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        auto program = Start(c.args);
        EXPECT_EQ(port_, 0);
        EXPECT_EQ(program->Wait(), 1);
        EXPECT_NE(program->Err().find(c.error), std::string::npos) << program->Err();
    }

    // An empty file becomes a store with --init; a deleted server certificate is issued again
    // from the same CA, so clients that trust the old ca.pem still verify the server; a key file
    // others can read is a warning.
    fs::resize_file(db, 0);
    fs::remove(Data() / "server.pem");
    ::chmod((Data() / "ca-key.pem").c_str(), 0644);
    auto program = Start({"--db", db.string(), "--init"});
    ASSERT_GT(port_, 0) << program->Err();
    std::ifstream in(Ca());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), caPem);
    TestClient client(Base(), Ca());
    EXPECT_EQ(client.Get("/healthz").status, 200);
    const std::string err = program->Err();
    EXPECT_NE(err.find("issued a new server certificate from the local CA (server.pem is missing)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("ca-key.pem can be read by other users (mode 0644)"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostdStartupTest, testing::Values(Backend::Sqlite), BackendLabel);

}  // namespace
}  // namespace ghostd::test
