/*
 * Runs HttpClient against a small server on the loopback interface and checks both ends of each
 * exchange. Route picks the server's answer by path, while the server records what it received, so
 * a test can compare the request object with what really went over the wire. Requests advance only
 * while their client is polled, either by the waiting helpers or by a World that has the client as
 * a frame service. Several tests also count closed connections on the server's side, which shows
 * that an ended request lets go of its socket.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/net/http_client.h"
#include "platform/storage/settings.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/platform/net/net_test_support.h"

namespace echo {
namespace {

using testing::AwaitRequest;
using testing::CannedAnswer;
using testing::LoopbackHttpServer;
using testing::PollUntil;
using testing::SeenRequest;

// "squeezed answer text " twenty times, gzip-compressed.
const std::string kGzipBody(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x2b\x2e\x2c\x4d\x4d\xad\x4a\x4d\x51\x48\xcc\x2b\x2e"
    "\x4f"
    "\x2d\x52\x28\x49\xad\x28\x51\x28\x1e\x15\x1c\x4c\x82\x00\xd7\xe4\xaa\x23\xa4\x01\x00\x00",
    46);

// Zero or negative times give an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The server's answer for each path. The fourth value leaves the length out, so the body ends when
// the connection closes; the fifth, used by /stall, keeps the answer from ever finishing. An
// unknown path gets an empty 404, so a mistyped one fails a test instead of hanging it.
CannedAnswer Route(const SeenRequest& req) {
    const std::string& t = req.target;
    if (t == "/hello") return {200, {{"X-Echo-Test", "yes"}}, "hello world"};
    if (t == "/echo") return {200, {{"Content-Type", req.Header("Content-Type")}}, req.body};
    if (t == "/missing") return {404, {}, "not here"};
    if (t == "/broken") return {500, {}, "oops"};
    if (t == "/moved") return {302, {{"Location", "/hello"}}, "moved"};
    if (t == "/gzip") return {200, {{"Content-Encoding", "gzip"}}, kGzipBody};
    if (t == "/unsized") return {200, {}, "ends when the connection closes", true};
    if (t == "/exact") return {200, {}, std::string(1000, 'x')};
    if (t == "/big") return {200, {}, std::string(5000, 'x')};
    if (t == "/big-unsized") return {200, {}, std::string(5000, 'x'), true};
    if (t == "/stall") return {200, {}, "partial", false, true};
    return {404, {}, ""};
}

class HttpClientTest : public ::testing::Test {
protected:
    // The settings store is reached through a static accessor and shared by the whole process, so
    // it is emptied on both sides of a test to keep values from leaking between tests.
    void SetUp() override { SettingsStore::Current().Clear(); }
    void TearDown() override { SettingsStore::Current().Clear(); }

    std::string Url(const std::string& path) const { return server.BaseUrl() + path; }

    // Declared before the client so that it is destroyed after it: the client can still close its
    // connections while the server is running.
    LoopbackHttpServer server{Route};
    HttpClient client;
};

TEST_F(HttpClientTest, GetReadsStatusBodyAndHeaders) {
    HttpRequestPtr req = client.Get(Url("/hello"));
    ASSERT_TRUE(req);
    EXPECT_FALSE(req->Done());  // nothing completes before a poll
    EXPECT_TRUE(req->Body().empty());
    EXPECT_EQ(client.ActiveCount(), 1u);
    ASSERT_TRUE(AwaitRequest(client, *req));

    EXPECT_TRUE(req->Succeeded());
    EXPECT_EQ(req->Status(), 200);
    EXPECT_EQ(req->Body(), "hello world");
    EXPECT_EQ(req->BodyBytes().size(), 11u);
    // The server sent X-Echo-Test, so this also checks that lookup ignores case. A header that was
    // not sent reads as an empty string.
    EXPECT_EQ(req->Header("x-echo-test"), "yes");
    EXPECT_EQ(req->Header("X-Not-Sent"), "");
    EXPECT_EQ(req->Error(), "");
    EXPECT_EQ(req->Method(), "GET");
    EXPECT_EQ(client.ActiveCount(), 0u);

    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/hello");
    // The test asked for no encoding; the client offers gzip by itself.
    EXPECT_NE(seen[0].Header("Accept-Encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(seen[0].Header("User-Agent"), "EchoRun");
}

TEST_F(HttpClientTest, PostSendsRawBytesWithContentType) {
    // Large enough that a client would normally ask "Expect: 100-continue"; holds a zero byte.
    std::string body = "{\"ghost\":\"" + Repeat("\\\"quoted\\\" ", 300) + "\"}";
    // Added by push_back because a zero inside a literal would end it: += "\0tail" would append
    // nothing. The tail after it shows that the length is not taken from the first zero.
    body.push_back('\0');
    body += "tail";
    HttpRequestPtr req = client.Post(Url("/echo"), body, "application/json");
    ASSERT_TRUE(AwaitRequest(client, *req));

    EXPECT_TRUE(req->Succeeded()) << req->Error();
    EXPECT_EQ(req->Body(), body);
    EXPECT_EQ(req->Header("Content-Type"), "application/json");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].Header("Expect"), "");
}

// The body the server received, inflated when it came gzip-encoded.
std::string Inflated(const std::string& gz) {
    z_stream zs{};
    // 15 is the largest window, and adding 16 makes zlib accept only a gzip wrapper. A body in
    // bare zlib or raw deflate form therefore fails here.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return "<inflate init failed>";
    std::string out(64 * 1024, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    zs.avail_in = static_cast<uInt>(gz.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_FINISH inflates in a single call, so the buffer must hold the whole result. The 5812 bytes
    // this test sends fit easily in 64 KiB; a longer or cut-off stream does not reach Z_STREAM_END
    // and returns the marker text, which matches no expected body.
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : "<not a whole gzip stream>";
}

TEST_F(HttpClientTest, GzipPostSendsACompressedBodyWithItsEncoding) {
    const std::string body = "{\"moves\":[" + Repeat("{\"x\":1200,\"y\":300,\"z\":-4500},", 200) + "]}";
    HttpRequestOptions gzip;
    gzip.gzipBody = true;
    HttpRequestPtr req = client.Post(Url("/hello"), body, "application/json", gzip);
    ASSERT_TRUE(AwaitRequest(client, *req));
    EXPECT_TRUE(req->Succeeded()) << req->Error();
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Content-Encoding"), "gzip");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(Inflated(seen[0].body), body);
    // The count covers the compressed bytes, not the caller's text. 200 repeats of one record
    // shrink to under a tenth, here less than 581 bytes.
    EXPECT_EQ(req->BytesSent(), seen[0].body.size());
    EXPECT_LT(req->BytesSent(), body.size() / 10);
}

TEST_F(HttpClientTest, ATimeOutEndsAnAnswerThatNeverComes) {
    HttpRequestOptions quick;
    quick.timeoutSeconds = 0.3;
    HttpRequestPtr req = client.Get(Url("/stall"), quick);
    ASSERT_TRUE(AwaitRequest(client, *req));
    EXPECT_FALSE(req->Succeeded());
    EXPECT_NE(req->Error().find("timed out"), std::string::npos) << req->Error();
    // Reporting the time-out is not enough: the server must also see the connection close, or the
    // stalled transfer would keep its socket.
    EXPECT_TRUE(server.WaitForClientClosures(1));
}

TEST_F(HttpClientTest, AnswersDecideSuccessByStatus) {
    struct Case {
        const char* path;
        int status;
        bool succeeded;
        const char* error;
        std::string body;
    };
    // A status of 404 or 500 fails the request but leaves the body readable, while 302 counts as a
    // success. The gzip case expects the decoded text of 20 · 21 = 420 characters.
    const Case cases[] = {
        {"/missing", 404, false, "HTTP 404", "not here"},
        {"/broken", 500, false, "HTTP 500", "oops"},
        {"/moved", 302, true, "", "moved"},  // redirects are answers, not followed
        {"/gzip", 200, true, "", Repeat("squeezed answer text ", 20)},
        {"/unsized", 200, true, "", "ends when the connection closes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequestPtr req = client.Get(Url(c.path));
        ASSERT_TRUE(AwaitRequest(client, *req));
        EXPECT_EQ(req->Status(), c.status);
        EXPECT_EQ(req->Succeeded(), c.succeeded);
        EXPECT_EQ(req->Error(), c.error);
        EXPECT_EQ(req->Body(), c.body);
    }
    EXPECT_EQ(server.Requests().size(), std::size(cases));  // the redirect was not followed
}

TEST_F(HttpClientTest, BodyOverTheLimitFailsTheRequest) {
    HttpClientOptions options;
    options.maxBodyBytes = 1000;
    HttpClient small(options);
    struct Case {
        const char* path;
        bool succeeded;
    };
    // The limit is inclusive: exactly 1000 bytes pass. /big can be refused by its announced
    // length, but /big-unsized shows its size only as the bytes arrive, so the client has to count
    // them.
    for (const Case& c : {Case{"/exact", true}, Case{"/big", false}, Case{"/big-unsized", false}}) {
        SCOPED_TRACE(c.path);
        HttpRequestPtr req = small.Get(Url(c.path));
        ASSERT_TRUE(AwaitRequest(small, *req));
        EXPECT_EQ(req->Succeeded(), c.succeeded);
        if (c.succeeded) {
            EXPECT_EQ(req->Body().size(), 1000u);
        } else {
            EXPECT_EQ(req->Error(), "answer body larger than 1000 bytes");
            // An oversized body is dropped whole, so a caller cannot mistake the first 1000 bytes
            // for the full answer.
            EXPECT_TRUE(req->Body().empty());
        }
    }
}

TEST_F(HttpClientTest, ConnectionAndAddressFailuresCarryTheTransferError) {
    // A bound socket that never listens refuses connections, and keeps its port from being reused.
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the system choose a free one. getsockname then reads it back in network
    // byte order, hence ntohs below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    // The three fail for different reasons: a refused connection, a scheme that is not HTTP, and
    // text that is no address. Even the last one yields a request object that fails while polled,
    // so callers need only one error path.
    for (const std::string& url : {refused, std::string("ftp://127.0.0.1/file"), std::string("no address")}) {
        SCOPED_TRACE(url);
        HttpRequestPtr req = client.Get(url);
        ASSERT_TRUE(AwaitRequest(client, *req));
        EXPECT_FALSE(req->Succeeded());
        EXPECT_EQ(req->Status(), 0);
        EXPECT_FALSE(req->Error().empty());
        // rfind with position 0 matches only at the start, so this says that the error does not
        // begin like one made from a status.
        EXPECT_EQ(req->Error().rfind("HTTP ", 0), std::string::npos);
        // The same failure reads the same in every run's log.
        EXPECT_EQ(req->Error().find(" ms"), std::string::npos) << req->Error();
    }
    ::close(holder);
}

TEST_F(HttpClientTest, AbortDestroyAndClientCloseReleaseTheConnection) {
    // Waits until the server has seen one more request than seenBefore, so the connection is
    // really open before the test ends it. The checks are EXPECT because ASSERT needs a function
    // that returns void.
    auto startStalled = [&](std::size_t seenBefore) {
        HttpRequestPtr req = client.Get(Url("/stall"));
        EXPECT_TRUE(PollUntil(client, [&] { return server.Requests().size() > seenBefore; }));
        client.Poll();
        EXPECT_FALSE(req->Done());
        return req;
    };

    HttpRequestPtr aborted = startStalled(0);
    aborted->Abort();
    EXPECT_TRUE(aborted->Done());
    EXPECT_FALSE(aborted->Succeeded());
    EXPECT_EQ(aborted->Error(), "aborted");
    EXPECT_EQ(client.ActiveCount(), 0u);
    aborted->Abort();  // again: nothing happens
    EXPECT_TRUE(server.WaitForClientClosures(1));

    HttpRequestPtr dropped = startStalled(1);
    // Drops the test's only handle without calling Abort; this alone must cancel the transfer.
    // Closures add up over the test, so the server now waits for the second.
    dropped.reset();
    EXPECT_EQ(client.ActiveCount(), 0u);
    EXPECT_TRUE(server.WaitForClientClosures(2));

    // Lives outside the block so that the request outlasts its client, whose destruction must mark
    // it as aborted.
    HttpRequestPtr orphan;
    {
        HttpClient shortLived;
        orphan = shortLived.Get(Url("/stall"));
        EXPECT_TRUE(PollUntil(shortLived, [&] { return server.Requests().size() > 2; }));
    }
    EXPECT_TRUE(orphan->Done());
    EXPECT_EQ(orphan->Error(), "aborted");
    EXPECT_TRUE(server.WaitForClientClosures(3));
    orphan->Abort();  // the client is gone: still harmless
    orphan.reset();
}

// Fetches one address from a routine, the way game components talk to the service.
class Fetcher : public Component {
public:
    // Must be set before Fetch starts, as the routine uses it without a check.
    HttpClient* http = nullptr;
    std::string url;
    bool finished = false;
    bool succeeded = false;
    std::string body;
    std::uint64_t doneFrame = 0;

    Routine Fetch() {
        // The handle is a local of the routine, so destroying a suspended routine also drops the
        // request and ends its transfer.
        HttpRequestPtr req = http->Get(url);
        co_await UntilDone(*req);
        finished = true;
        succeeded = req->Succeeded();
        body = std::string(req->Body());
        doneFrame = GetWorld().FrameCount();
    }
};

TEST_F(HttpClientTest, WorldFramesPollTheClientForRoutines) {
    ManualClock clock;
    World world(&clock);
    world.AddFrameService(&client);
    Object* o = world.CreateObject("Fetcher");
    auto* fetcher = o->AddComponent<Fetcher>();
    fetcher->http = &client;
    fetcher->url = Url("/hello");
    fetcher->StartRoutine(fetcher->Fetch());

    for (int i = 0; i < 2000 && !fetcher->finished; ++i) {
        world.Frame();
        // Gives the network time between frames; otherwise the 2000 frames could run out before
        // the answer arrives.
        if (!fetcher->finished) client.WaitForActivity(20);
    }
    ASSERT_TRUE(fetcher->finished);
    EXPECT_TRUE(fetcher->succeeded);
    EXPECT_EQ(fetcher->body, "hello world");
    EXPECT_GE(fetcher->doneFrame, 2u);  // completed by one frame's poll, seen in a later frame

    // A routine stopped with its object releases its request.
    fetcher->finished = false;
    fetcher->url = Url("/stall");
    fetcher->StartRoutine(fetcher->Fetch());
    // The server's list still holds the /hello request, so two entries mean that /stall has
    // arrived.
    for (int i = 0; i < 2000 && server.Requests().size() < 2; ++i) {
        world.Frame();
        client.WaitForActivity(20);
    }
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(client.ActiveCount(), 1u);
    // Fetch is suspended on a request that never completes. Destroying its object is the only
    // thing here that can end the transfer.
    world.Destroy(o);
    world.Frame();
    EXPECT_EQ(client.ActiveCount(), 0u);
    EXPECT_TRUE(server.WaitForClientClosures(1));
    world.RemoveFrameService(&client);
}

TEST(HttpClientDefault, IsSetByTheAppAndClearedWithTheClient) {
    EXPECT_EQ(HttpClient::Default(), nullptr);
    {
        HttpClient client;
        HttpClient::SetDefault(&client);
        EXPECT_EQ(HttpClient::Default(), &client);
    }
    // The client's destructor has to clear the default, or the pointer would refer to a dead
    // object.
    EXPECT_EQ(HttpClient::Default(), nullptr);
}

}  // namespace
}  // namespace echo
