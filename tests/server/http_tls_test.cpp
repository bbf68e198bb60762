// The TLS profile the service offers: TLS 1.2 with forward-secret AEAD suites only (no CBC suite, so
// no padding-oracle timing), TLS 1.3, nothing older; sessions resumed on a new connection.

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/base/log.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

// True when a client limited to the given protocol versions and TLS 1.2 suites finishes its
// handshake with the server.
bool Handshakes(int port, const std::string& caFile, int minVersion, int maxVersion, const char* suites) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // The old suites and versions are off by default in the client library too.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, minVersion);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
    bool ok = SSL_CTX_set_cipher_list(ctx, suites) == 1;
    const int fd = ConnectLoopback(port);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set_tlsext_host_name(ssl, "localhost");
    ok = ok && fd >= 0 && SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) close(fd);
    return ok;
}

TEST(GhostdTls, TwelveOffersOnlyAeadSuites) {
    echo::SetLogToStderr(false);
    TestGhostd server(Backend::Sqlite);
    const struct {
        const char* name;
        int minVersion, maxVersion;
        const char* suites;
        bool ok;
    } cases[] = {
        {"TLS 1.3", TLS1_3_VERSION, TLS1_3_VERSION, "DEFAULT", true},
        {"TLS 1.2 AES-GCM", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE+AESGCM", true},
        {"TLS 1.2 ChaCha20-Poly1305", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE+CHACHA20", true},
        {"TLS 1.2 ECDHE with CBC", TLS1_2_VERSION, TLS1_2_VERSION, "ECDHE+AES:!AESGCM:!AESCCM", false},
        {"TLS 1.2 RSA key exchange with CBC", TLS1_2_VERSION, TLS1_2_VERSION, "AES128-SHA:AES256-SHA256", false},
        {"TLS 1.2 RSA key exchange with GCM", TLS1_2_VERSION, TLS1_2_VERSION, "AES128-GCM-SHA256", false},
        {"TLS 1.1", TLS1_1_VERSION, TLS1_1_VERSION, "ALL", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Handshakes(server.Port(), server.CaFile(), c.minVersion, c.maxVersion, c.suites), c.ok) << c.name;
    }
    echo::SetLogToStderr(true);
}

// One request on a new connection, offering session to resume (or none). Counts the session
// tickets the server sends and keeps the last session it gave.
struct Visit {
    bool handshook = false, resumed = false;
    int tickets = 0;
    SSL_SESSION* session = nullptr;  // owned by the caller
};

int CountTicket(SSL* ssl, SSL_SESSION*) {
    ++*static_cast<int*>(SSL_get_app_data(ssl));
    return 0;  // the session is taken with SSL_get1_session below
}

Visit VisitOnce(int port, const std::string& caFile, int version, SSL_SESSION* resume) {
    Visit visit;
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, &CountTicket);
    const int fd = ConnectLoopback(port);
    SSL* ssl = SSL_new(ctx);
    SSL_set_app_data(ssl, &visit.tickets);
    SSL_set_fd(ssl, fd);
    SSL_set_tlsext_host_name(ssl, "localhost");
    if (resume) SSL_set_session(ssl, resume);
    visit.handshook = fd >= 0 && SSL_connect(ssl) == 1;
    if (visit.handshook) {
        // The answer comes after the ticket; the client then says goodbye, so that the session
        // stays one to resume.
        const std::string ask = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";
        SSL_write(ssl, ask.data(), static_cast<int>(ask.size()));
        char buffer[4096];
        visit.handshook = SSL_read(ssl, buffer, sizeof buffer) > 0;
        visit.resumed = SSL_session_reused(ssl) == 1;
        visit.session = SSL_get1_session(ssl);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) close(fd);
    return visit;
}

TEST(GhostdTls, ANewConnectionResumesTheSessionOfTheLastOne) {
    echo::SetLogToStderr(false);
    TestGhostd server(Backend::Sqlite);
    const struct {
        const char* name;
        int version;
        int tickets;  // session tickets a full handshake brings
    } cases[] = {
        {"TLS 1.3", TLS1_3_VERSION, 1},
        {"TLS 1.2", TLS1_2_VERSION, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Visit first = VisitOnce(server.Port(), server.CaFile(), c.version, nullptr);
        ASSERT_TRUE(first.handshook);
        EXPECT_FALSE(first.resumed);
        EXPECT_EQ(first.tickets, c.tickets);
        ASSERT_NE(first.session, nullptr);
        Visit again = VisitOnce(server.Port(), server.CaFile(), c.version, first.session);
        EXPECT_TRUE(again.handshook);
        EXPECT_TRUE(again.resumed);
        SSL_SESSION_free(first.session);
        if (again.session) SSL_SESSION_free(again.session);
    }
    echo::SetLogToStderr(true);
}

}  // namespace
}  // namespace ghostd::test
