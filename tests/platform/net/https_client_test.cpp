/*
 * These tests check which server certificates an HttpClient accepts. The suite makes its
 * authorities and certificates once and shares them through static members. Each Fetch starts a
 * fresh loopback server with a chosen certificate, polls one request to its end and reports
 * whether it succeeded. The trust side comes from two places: the CA bundle in the client options
 * and the process's "ca_file" setting, which is cleared around every test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/net/http_client.h"
#include "platform/storage/settings.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/platform/net/net_test_support.h"

namespace echo {
namespace {

using testing::AwaitRequest;
using testing::CannedAnswer;
using testing::LoopbackHttpServer;
using testing::SeenRequest;
using testing::TestCertificates;

CannedAnswer Hello(const SeenRequest&) {
    return {200, {}, "secret hello"};
}

// Three throwaway authorities: "roots" stands for the system store, "ours" is the one the
// "ca_file" setting names, "stranger" is trusted by nobody. One HTTPS server per certificate.
class HttpsClientTest : public ::testing::Test {
protected:
    // Runs once for the suite, so all tests share one set of keys. The process id in the directory
    // name keeps test processes running at the same time apart.
    static void SetUpTestSuite() {
        dir_ = new std::string(
            (std::filesystem::temp_directory_path() / ("echo_https_test_" + std::to_string(::getpid()))).string());
        std::filesystem::create_directories(*dir_);
        certs_ = new TestCertificates(*dir_);
        // The order matters: MakeServer signs with the PEM and key files that MakeCa wrote. The &&
        // chain stops at the first failure, and SetUp then fails each test with a clear message.
        ok_ = certs_->MakeCa("roots") && certs_->MakeCa("ours") && certs_->MakeCa("stranger") &&
              certs_->MakeServer("byRoots", "roots", "IP:127.0.0.1") &&
              certs_->MakeServer("byOurs", "ours", "IP:127.0.0.1") &&
              certs_->MakeServer("byStranger", "stranger", "IP:127.0.0.1") &&
              certs_->MakeServer("otherHost", "ours", "DNS:elsewhere.example");
    }
    static void TearDownTestSuite() {
        // With an error code argument remove_all does not throw, so a failed cleanup cannot break
        // the run. It needs *dir_, so the delete comes after it.
        std::error_code ignored;
        std::filesystem::remove_all(*dir_, ignored);
        delete certs_;
        delete dir_;
    }
    void SetUp() override {
        ASSERT_TRUE(ok_) << "openssl could not make the test certificates";
        SettingsStore::Current().Clear();
    }
    void TearDown() override { SettingsStore::Current().Clear(); }

    std::unique_ptr<LoopbackHttpServer> Serve(const std::string& cert) {
        return std::make_unique<LoopbackHttpServer>(Hello, certs_->Pem(cert), certs_->Key(cert));
    }
    // Puts the "roots" authority in place of the machine's store, so results do not depend on what
    // the machine trusts.
    static HttpClientOptions WithRoots() {
        HttpClientOptions options;
        options.systemCaBundle = certs_->Pem("roots");
        return options;
    }
    // Fetches from a server holding cert; true when the client accepted it.
    bool Fetch(HttpClient& client, const std::string& cert, std::string* error = nullptr) {
        // The server lives until Fetch returns, so it is still there while the client is polled.
        auto server = Serve(cert);
        HttpRequestPtr req = client.Get(server->BaseUrl() + "/");
        // A refused certificate still has to finish the request. This tells a clean failure apart
        // from a client that never completes.
        EXPECT_TRUE(AwaitRequest(client, *req));
        if (error) *error = req->Error();
        if (req->Succeeded()) {
            EXPECT_EQ(req->Body(), "secret hello");
        }
        return req->Succeeded();
    }

    static std::string* dir_;
    static TestCertificates* certs_;
    static bool ok_;
};
std::string* HttpsClientTest::dir_ = nullptr;
TestCertificates* HttpsClientTest::certs_ = nullptr;
bool HttpsClientTest::ok_ = false;

TEST_F(HttpsClientTest, TrustsTheSystemRootsAndTheConfiguredCaTogether) {
    SettingsStore::Current().Set("ca_file", certs_->Pem("ours"));
    HttpClient client(WithRoots());
    struct Case {
        const char* cert;
        bool accepted;
    };
    const Case cases[] = {
        {"byRoots", true},      // system roots stay trusted next to the CA file
        {"byOurs", true},       // our CA from the setting
        {"byStranger", false},  // nobody vouches for it
        {"otherHost", false},   // trusted CA, but made out for another host name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        std::string error;
        EXPECT_EQ(Fetch(client, c.cert, &error), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// The counterpart of the test above: "byOurs" is refused here, so its acceptance there must come
// from the "ca_file" setting.
TEST_F(HttpsClientTest, WithoutTheSettingOnlyTheSystemRootsCount) {
    HttpClient client(WithRoots());
    EXPECT_TRUE(Fetch(client, "byRoots"));
    EXPECT_FALSE(Fetch(client, "byOurs"));
}

TEST_F(HttpsClientTest, TheRealSystemStoreCombinesWithTheCaFile) {
    // Default options: the distribution's store, which knows none of these throwaway authorities.
    HttpClient client;
    EXPECT_FALSE(Fetch(client, "byOurs"));
    // The client already exists and has made a request, so it has to notice a setting changed
    // later.
    SettingsStore::Current().Set("ca_file", certs_->Pem("ours"));
    EXPECT_TRUE(Fetch(client, "byOurs"));
    EXPECT_FALSE(Fetch(client, "byStranger"));
}

TEST_F(HttpsClientTest, AnUnreadableCaFileIsLoggedOnceAndPickedUpOnceItAppears) {
    LogCapture log;
    const std::string missing = *dir_ + "/no-such-ca.pem";
    SettingsStore::Current().Set("ca_file", missing);
    HttpClient client(WithRoots());
    EXPECT_FALSE(Fetch(client, "byOurs"));
    EXPECT_TRUE(Fetch(client, "byRoots"));
    // Two fetches ran with the file missing, yet the message may appear just once.
    EXPECT_EQ(log.Count("HTTP client: cannot read the CA file " + missing + "; trusting the system store only"), 1);

    // The setting keeps the same path and only the file appears, so the client must look at the
    // file again rather than remember the failure.
    std::filesystem::copy_file(certs_->Pem("ours"), missing);
    EXPECT_TRUE(Fetch(client, "byOurs"));
    std::filesystem::remove(missing);
}

}  // namespace
}  // namespace echo
