// The service's limits on 127.0.0.1 in this process: a store that stops answering (health and
// cached files still served, a bounded queue, a shutdown in time that never reports an upload
// stored before its commit), the server-wide caps on bodies being received and on buffer room
// for long headers and TLS records, the cap on handshakes under way, the header budget shared by chunk extensions and
// trailers, the TLS handshake time-out and connections that never send their hello.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "game/record/ghost_messages.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

using namespace std::chrono_literals;

// A plain TCP connection to 127.0.0.1:port (no TLS); -1 when it fails.
int ConnectTcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connection that sends its TLS hello and stops there, never reading the answer.
class StalledHello {
public:
    explicit StalledHello(int port) : fd_(ConnectTcp(port)), ctx_(SSL_CTX_new(TLS_client_method())) {
        if (fd_ < 0 || !ctx_) return;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        SSL_connect(ssl_);  // sends the hello, then would wait for the server's
    }
    ~StalledHello() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
        if (fd_ >= 0) close(fd_);
    }
    StalledHello(const StalledHello&) = delete;
    StalledHello& operator=(const StalledHello&) = delete;

private:
    int fd_;
    SSL_CTX* ctx_;
    SSL* ssl_ = nullptr;
};

class GhostLimitsTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        GHOSTD_SKIP_WITHOUT_BACKEND(GetParam());
        echo::SetLogToStderr(false);
    }
    void TearDown() override {
        server_.reset();
        echo::SetLogToStderr(true);
    }

    void Start(TestServerSettings settings = {}) {
        server_ = std::make_unique<TestGhostd>(GetParam(), std::move(settings));
        client_ = std::make_unique<TestClient>(server_->BaseUrl(), server_->CaFile());
    }

    // Uploads one run and returns its file name ("<id>.json").
    std::string Upload(const std::string& nick) {
        const auto record = MakeRecord("Level1", nick, "success");
        EXPECT_EQ(client_->Post("/ghostupload", UploadBody(record, RecordText(record))).status, 200);
        auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
        EXPECT_TRUE(list.ok());
        for (const auto& doc : list->ghosts) {
            if (doc.nick == nick) return doc.filename;
        }
        return "";
    }

    TestResponse GetOnNewClient(const std::string& path) {
        TestClient client(server_->BaseUrl(), server_->CaFile());
        return client.Get(path, {"Accept-Encoding: gzip"});
    }

    std::unique_ptr<TestGhostd> server_;
    std::unique_ptr<TestClient> client_;
};

TEST_P(GhostLimitsTest, AStalledStoreLeavesHealthAndCachedFilesServedAndStopsInTime) {
    TestServerSettings settings;
    settings.service.storeThreads = 1;
    settings.service.storeQueue = 1;
    settings.service.databaseStallSeconds = 0.2;
    settings.http.threads = 2;
    settings.http.shutdownGraceSeconds = 1;
    Start(settings);
    const std::string cached = Upload("Ann");
    const std::string uncached = Upload("Bob");
    ASSERT_EQ(GetOnNewClient("/ghost/" + cached).status, 200);  // now in memory

    // Shared with the hook: a queued read may still run it after this test has returned.
    struct Gate {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> entered{0};    // reads held
        std::atomic<int> committed{0};  // uploads committed and held
    };
    auto gate = std::make_shared<Gate>();
    // Opened when the test ends, also when it ends early, so the store's thread can finish.
    struct OpenAtEnd {
        std::shared_ptr<Gate> gate;
        ~OpenAtEnd() { gate->release.set_value(); }
    } openAtEnd{gate};
    server_->Store().beforeRead = [gate] {
        ++gate->entered;
        gate->released.wait();
    };
    // The commit of an upload is held before its caller hears of it, as a stalled database does.
    server_->Store().beforeInsertDone = [gate] {
        ++gate->committed;
        gate->released.wait();
    };
    // One read holds the store's only thread; of two more, one waits in the queue and the other
    // is refused at once.
    auto stuck = std::async(std::launch::async, [&] { return GetOnNewClient("/ghost/" + uncached); });
    ASSERT_TRUE(WaitFor([&] { return gate->entered.load() == 1; }));
    const auto record = MakeRecord("Level1", "Cid", "success");
    auto upload = std::async(std::launch::async, [&] {
        TestClient client(server_->BaseUrl(), server_->CaFile());
        return client.Post("/ghostupload", UploadBody(record, RecordText(record)));
    });
    auto second = std::async(std::launch::async, [&] { return GetOnNewClient("/ghosts/Level1"); });
    auto third = std::async(std::launch::async, [&] { return GetOnNewClient("/ghosts/Level1"); });
    ASSERT_TRUE(WaitFor([&] {
        return second.wait_for(0s) == std::future_status::ready || third.wait_for(0s) == std::future_status::ready;
    }));
    TestResponse refused = second.wait_for(0s) == std::future_status::ready ? second.get() : third.get();
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_EQ(refused.Header("retry-after"), "1");

    // Meanwhile everything that needs no database answers, and health tells of the stall.
    EXPECT_TRUE(WaitFor([&] {
        TestResponse health = client_->Get("/healthz");
        return health.status == 200 && health.body.find("\"database\":\"degraded\"") != std::string::npos;
    }));
    EXPECT_EQ(GetOnNewClient("/ghost/" + cached).status, 200);
    EXPECT_EQ(client_->Get("/ghost-api/get_ghosts/").status, 200);

    ASSERT_TRUE(WaitFor([&] { return gate->committed.load() == 1; }));
    // Stop does not wait for the database: the waiting requests hear 503 once the grace is over.
    const auto stopAt = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, 8s);
    EXPECT_EQ(stuck.get().status, 503);
    // The upload's commit had begun (it is committed and its answer held, as a stalled database
    // holds it): a 503 could be false, so it gets no answer at all, and its retry finds it.
    const TestResponse unanswered = upload.get();
    EXPECT_EQ(unanswered.status, 0) << unanswered.body;
    for (auto* waiting : {&second, &third}) {
        if (waiting->valid()) {
            EXPECT_EQ(waiting->get().status, 503);
        }
    }
}

TEST_P(GhostLimitsTest, BodiesBeingReceivedShareOneServerWideCap) {
    const auto record = MakeRecord("Level1", "Ann", "success");
    const std::string body = UploadBody(record, RecordText(record));
    TestServerSettings settings;
    settings.http.bodyMemoryBytes = body.size() + body.size() / 2;
    settings.http.addressShare = 1;  // every client here comes from 127.0.0.1
    Start(settings);
    // One upload holds its room while its body is on the way ...
    TlsConnection slow(server_->Port(), server_->CaFile());
    ASSERT_TRUE(slow.StartUpload(body.size()));
    ASSERT_TRUE(slow.Send(body.substr(0, 10)));
    // ... so another one does not fit beside it, and hears when to come back.
    TestResponse busy = client_->Post("/ghostupload", body);
    EXPECT_EQ(busy.status, 503) << busy.body;
    EXPECT_EQ(busy.Header("retry-after"), "1");
    EXPECT_NE(busy.body.find("\"res\":\"rejected\""), std::string::npos) << busy.body;
    // Once the first is received, there is room again.
    ASSERT_TRUE(slow.Send(body.substr(10)));
    EXPECT_NE(slow.ReadAnswer().find("HTTP/1.1 200"), std::string::npos);
    TestClient again(server_->BaseUrl(), server_->CaFile());
    EXPECT_EQ(again.Post("/ghostupload", body).status, 200);
    EXPECT_EQ(server_->Store().Count(), 2);
}

TEST_P(GhostLimitsTest, ChunkExtensionsAndTrailersShareTheHeaderBudget) {
    TestServerSettings settings;
    settings.http.headerLimitBytes = 4096;
    Start(settings);
    const auto record = MakeRecord("Level1", "Ann", "success");
    const std::string body = UploadBody(record, RecordText(record));
    auto chunked = [&](const std::string& extraHeader, const std::string& extension, const std::string& trailer) {
        std::string request =
            "POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\nConnection: close\r\n" +
            extraHeader + "\r\n";
        // Ten-byte chunks, each with the extension.
        for (size_t at = 0; at < body.size(); at += 10) {
            const std::string piece = body.substr(at, 10);
            char size[16];
            std::snprintf(size, sizeof size, "%zx", piece.size());
            request += size + extension + "\r\n" + piece + "\r\n";
        }
        return request + "0\r\n" + trailer + "\r\n";
    };
    const std::string filler(2000, 'f');
    const struct {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"small extensions and a trailer", chunked("", ";n=1", "X-Note: fine\r\n"), "200"},
        {"extensions adding up past the limit", chunked("", ";" + std::string(120, 'e'), ""), "431"},
        {"header and trailer each under the limit, together over it",
         chunked("X-Filler: " + filler + "\r\n", "", "X-More: " + filler + filler + "\r\n"), "431"},
    };
    ASSERT_GT(body.size() / 10 * 121, 4096u);  // the extensions case does pass the limit
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = RawTlsExchange(server_->Port(), server_->CaFile(), c.request);
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer;
    }
    EXPECT_EQ(server_->Store().Count(), 1);
}

// Header lines longer than a connection's own 4 KB of buffer take room from one server-wide pool:
// while one slow client holds it, another long header hears 503 with Retry-After, short requests
// are still served, and the room comes back once the slow header is complete.
TEST_P(GhostLimitsTest, LongHeadersShareOneServerWidePool) {
    TestServerSettings settings;
    settings.http.headerLimitBytes = 16384;
    settings.http.headerMemoryBytes = 16384;  // the growth of one connection's buffer
    settings.http.addressShare = 1;           // every client here comes from 127.0.0.1
    Start(settings);
    auto longHeader = [](size_t padding) {
        return "GET /healthz HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(padding, 'p') + "\r\n";
    };
    TlsConnection slow(server_->Port(), server_->CaFile());
    ASSERT_TRUE(slow.Send(longHeader(10000)));
    // The slow header is read (and its room taken) before the second one comes.
    ASSERT_TRUE(WaitFor([&] { return server_->Server().HeaderRoomInUse() == 16384; }));
    const std::string busy =
        RawTlsExchange(server_->Port(), server_->CaFile(), longHeader(6000) + "Connection: close\r\n\r\n");
    EXPECT_EQ(busy.substr(0, 12), "HTTP/1.1 503") << busy.substr(0, 200);
    EXPECT_NE(busy.find("Retry-After: 1"), std::string::npos) << busy.substr(0, 300);
    EXPECT_EQ(client_->Get("/ghost-api/get_ghosts/").status, 200);
    ASSERT_TRUE(slow.Send("Connection: close\r\n\r\n"));
    EXPECT_NE(slow.ReadAnswer().find("HTTP/1.1 200"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return server_->Server().HeaderRoomInUse() == 0; }));
    const std::string again =
        RawTlsExchange(server_->Port(), server_->CaFile(), longHeader(6000) + "Connection: close\r\n\r\n");
    EXPECT_EQ(again.substr(0, 12), "HTTP/1.1 200") << again.substr(0, 200);
}

// A TLS record still arriving is held by the server whole: its buffer takes room from the same pool,
// so clients that each send all of a record but its end cannot make the server hold one per
// connection. Whole records need no room.
TEST_P(GhostLimitsTest, TlsRecordsStillArrivingTakeRoomFromTheHeaderPool) {
    TestServerSettings settings;
    settings.http.headerMemoryBytes = 20 << 10;  // one record's buffer
    settings.http.addressShare = 1;              // every client here comes from 127.0.0.1
    Start(settings);
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";
    TlsConnection first(server_->Port(), server_->CaFile());
    ASSERT_TRUE(first.SendWithholding(request, 10));
    ASSERT_TRUE(WaitFor([&] { return server_->Server().HeaderRoomInUse() > 0; }));
    TlsConnection second(server_->Port(), server_->CaFile());
    ASSERT_TRUE(second.SendWithholding(request, 10));
    const std::string busy = second.ReadAnswer();
    EXPECT_EQ(busy.substr(0, 12), "HTTP/1.1 503") << busy.substr(0, 200);
    EXPECT_NE(busy.find("Retry-After: 1"), std::string::npos) << busy.substr(0, 300);
    EXPECT_EQ(client_->Get("/healthz").status, 200);
    ASSERT_TRUE(first.SendWithheld());
    EXPECT_EQ(first.ReadAnswer().substr(0, 12), "HTTP/1.1 200");
    EXPECT_TRUE(WaitFor([&] { return server_->Server().HeaderRoomInUse() == 0; }));
}

// A handshake in progress holds some 44 KB of TLS state: handshakes under way at once are capped,
// so clients that send their hello and stop cannot make the server hold it for every connection.
// Without a place a new connection is turned away at once rather than left waiting.
TEST_P(GhostLimitsTest, HandshakesUnderWayAtOnceAreCapped) {
    TestServerSettings settings;
    settings.http.maxHandshakes = 1;
    settings.http.addressShare = 1;              // every client here comes from 127.0.0.1
    settings.http.handshakeTimeoutSeconds = 60;  // the stalled hello holds its place all along
    Start(settings);
    {
        StalledHello stalled(server_->Port());
        ASSERT_TRUE(WaitFor([&] { return server_->Server().HandshakesInProgress() == 1; }));
        EXPECT_EQ(GetOnNewClient("/healthz").status, 0);
    }
    ASSERT_TRUE(WaitFor([&] { return server_->Server().HandshakesInProgress() == 0; }));
    EXPECT_EQ(GetOnNewClient("/healthz").status, 200);
}

// The kernel spreads connections over the loops by a hash of their addresses; a loop clearly
// busier than another hands new ones over, so kept-alive clients end up evenly spread.
TEST_P(GhostLimitsTest, KeptAliveConnectionsAreSpreadEvenlyOverTheLoops) {
    TestServerSettings settings;
    settings.http.threads = 4;
    Start(settings);
    std::vector<std::unique_ptr<TlsConnection>> connections;
    for (int i = 0; i < 24; ++i) {
        connections.push_back(std::make_unique<TlsConnection>(server_->Port(), server_->CaFile()));
        ASSERT_TRUE(connections.back()->Ok());
        // Each one is served (so counted by its loop) before the next comes.
        ASSERT_TRUE(connections.back()->Send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        ASSERT_NE(connections.back()->ReadAnswer().find("HTTP/1.1 200"), std::string::npos);
    }
    const std::vector<int> loads = server_->Server().LoopLoads();
    ASSERT_EQ(loads.size(), 4u);
    const auto [least, most] = std::minmax_element(loads.begin(), loads.end());
    EXPECT_LE(*most - *least, 2) << testing::PrintToString(loads);
}

// At the largest header limit a single trailer line of 64 KB still gets an answer: the parser
// never sees a field too long for it.
TEST_P(GhostLimitsTest, OneTrailerLineOf64KbIsAnsweredAtTheLargestHeaderLimit) {
    TestServerSettings settings;
    settings.http.headerLimitBytes = 65000;
    Start(settings);
    const std::string request =
        "POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Pad: " +
        std::string(65534, 'p') + "\r\n\r\n";
    const std::string answer = RawTlsExchange(server_->Port(), server_->CaFile(), request);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 431") << answer.substr(0, 200);
    EXPECT_EQ(client_->Get("/healthz").status, 200);
}

TEST_P(GhostLimitsTest, AConnectionThatNeverStartsTlsIsClosedByTheHandshakeTimeout) {
    TestServerSettings settings;
    settings.http.handshakeTimeoutSeconds = 0.2;
    settings.http.readTimeoutSeconds = 60;
    Start(settings);
    const int fd = ConnectTcp(server_->Port());
    ASSERT_GE(fd, 0);
    // Far sooner than the read time-out, the server hangs up.
    EXPECT_TRUE(WaitFor(
        [&] {
            char c;
            return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
        },
        30s));
    close(fd);
    EXPECT_TRUE(WaitFor([&] { return server_->Server().OpenConnections() == 0; }));
}

// Connections that have not sent their hello wait without TLS state: others are served meanwhile,
// and one that hangs up before its hello is forgotten at once, long before the time-out.
TEST_P(GhostLimitsTest, ConnectionsBeforeTheirHelloWaitAsideAndGoWhenTheClientHangsUp) {
    TestServerSettings settings;
    settings.http.handshakeTimeoutSeconds = 60;
    Start(settings);
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) silent.push_back(ConnectTcp(server_->Port()));
    for (int fd : silent) ASSERT_GE(fd, 0);
    EXPECT_TRUE(WaitFor([&] { return server_->Server().OpenConnections() == 20; }));
    EXPECT_EQ(GetOnNewClient("/healthz").status, 200);
    for (int fd : silent) close(fd);
    EXPECT_TRUE(WaitFor([&] { return server_->Server().OpenConnections() == 0; }, 30s));
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostLimitsTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendLabel);

}  // namespace
}  // namespace ghostd::test
