// The TLS profile the service offers: TLS 1.2 with forward-secret AEAD suites only (no CBC suite, so
// no padding-oracle timing), TLS 1.3, nothing older.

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

}  // namespace
}  // namespace ghostd::test
