// Each client address gets a fair share of every pool the transport keeps (handshakes in progress,
// bodies being received, header room): the hostile shapes that once took a whole pool from one or
// a few addresses, against honest clients from other loopback addresses (127.0.0.N are all this
// machine, so each stands for one client).

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

// A connection from one address that sends its TLS hello and stops there.
class HalfHello {
public:
    HalfHello(int port, const std::string& from)
        : fd_(ConnectLoopback(port, from)), ctx_(SSL_CTX_new(TLS_client_method())) {
        if (fd_ < 0 || !ctx_) return;
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        SSL_connect(ssl_);  // sends the hello, then would wait for the server's
    }
    ~HalfHello() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
        if (fd_ >= 0) close(fd_);
    }
    HalfHello(const HalfHello&) = delete;
    HalfHello& operator=(const HalfHello&) = delete;

private:
    int fd_;
    SSL_CTX* ctx_;
    SSL* ssl_ = nullptr;
};

std::string Address(int n) {
    return "127.0.0." + std::to_string(n);
}

class GhostShareTest : public testing::Test {
protected:
    void SetUp() override {
        echo::SetLogToStderr(false);
        // Hellos the server turns away are written to closed connections.
        std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        server_.reset();
        echo::SetLogToStderr(true);
    }
    void Start(TestServerSettings settings) {
        settings.service.uploadsPerMinute = 0;
        server_ = std::make_unique<TestGhostd>(Backend::Sqlite, std::move(settings));
    }
    // Of count honest clients, each from an address of its own, how many were answered 200.
    int HonestSuccesses(int count, const std::string& path, const std::vector<std::string>& headers = {}) {
        int ok = 0;
        for (int i = 0; i < count; ++i) {
            TestClient client(server_->BaseUrl(), server_->CaFile(), Address(100 + i));
            ok += client.Get(path, headers).status == 200 ? 1 : 0;
        }
        return ok;
    }

    std::unique_ptr<TestGhostd> server_;
};

// Eight addresses hold as many half hellos as they can: together they still leave places.
TEST_F(GhostShareTest, HalfHellosFromEightAddressesLeaveHandshakesForOthers) {
    TestServerSettings settings;
    settings.http.maxHandshakes = 64;
    settings.http.handshakeTimeoutSeconds = 60;  // the half hellos hold their places all along
    settings.http.threads = 1;                   // hellos are taken in the order they come
    Start(settings);
    std::vector<std::unique_ptr<HalfHello>> hostile;
    for (int i = 0; i < 16; ++i) {
        for (int a = 0; a < 8; ++a) hostile.push_back(std::make_unique<HalfHello>(server_->Port(), Address(10 + a)));
    }
    // Each holds at most an eighth of what the other seven leave: 4 places each when they come in
    // turn (8, 7, 6, ... 3 at worst, in any order).
    ASSERT_TRUE(WaitFor([&] { return server_->Server().HandshakesInProgress() >= 32; }));
    EXPECT_EQ(HonestSuccesses(20, "/healthz"), 20);
    EXPECT_LE(server_->Server().HandshakesInProgress(), 40);
}

// One address trickles uploads that declare 1 MiB bodies (and chunked ones, counted as the body
// limit): it gets its share of the body pool, and the uploads of everybody else still fit.
TEST_F(GhostShareTest, OneAddressTricklingLargeBodiesLeavesRoomForOtherUploads) {
    TestServerSettings settings;
    settings.http.bodyMemoryBytes = 8 << 20;
    settings.http.bodyLimitBytes = 1 << 20;
    Start(settings);
    std::vector<std::unique_ptr<TlsConnection>> hostile;
    int held = 0;
    for (int i = 0; i < 8; ++i) {
        auto c = std::make_unique<TlsConnection>(server_->Port(), server_->CaFile(), Address(10));
        ASSERT_TRUE(c->Ok());
        if (i % 2 == 0) {
            held += c->StartUpload(1 << 20) ? 1 : 0;
        } else {
            ASSERT_TRUE(
                c->Send("POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n2\r\n{\"\r\n"));
        }
        hostile.push_back(std::move(c));
    }
    EXPECT_EQ(held, 1);  // an eighth of 8 MiB
    ASSERT_TRUE(WaitFor([&] { return server_->Server().BodyRoomInUse() == (1u << 20); }));
    const auto record = MakeRecord("Level1", "Ann", "success");
    const std::string body = UploadBody(record, RecordText(record));
    int stored = 0;
    for (int i = 0; i < 20; ++i) {
        TestClient honest(server_->BaseUrl(), server_->CaFile(), Address(100 + i));
        stored += honest.Post("/ghostupload", body).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(stored, 20);
    EXPECT_EQ(server_->Store().Count(), 20);
}

// One address holds long header lines open on many connections: it gets its share of the header
// pool, and long headers of other clients are still read.
TEST_F(GhostShareTest, OneAddressHoldingLongHeadersLeavesHeaderRoomForOthers) {
    TestServerSettings settings;
    settings.http.headerLimitBytes = 16384;
    settings.http.headerMemoryBytes = 32 * 16384;
    Start(settings);
    const auto longHeader = [](size_t padding) {
        return "GET /healthz HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(padding, 'p') + "\r\n";
    };
    std::vector<std::unique_ptr<TlsConnection>> hostile;
    for (int i = 0; i < 8; ++i) {
        hostile.push_back(std::make_unique<TlsConnection>(server_->Port(), server_->CaFile(), Address(10)));
        ASSERT_TRUE(hostile.back()->Send(longHeader(10000)));
    }
    ASSERT_TRUE(WaitFor([&] { return server_->Server().HeaderRoomInUse() > 0; }));
    EXPECT_LE(server_->Server().HeaderRoomInUse(), 4 * 16384u);  // an eighth of the pool
    EXPECT_EQ(HonestSuccesses(10, "/healthz", {"X-Pad: " + std::string(6000, 'q')}), 10);
}

}  // namespace
}  // namespace ghostd::test
