// The game's web build served at /play/ over HTTPS on 127.0.0.1: content types, the .gz copies,
// cache headers, and hostile paths that must never reach a file outside the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "server/http/web_root.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

namespace fs = std::filesystem;

// Runs a real test server over a small throwaway web folder and checks what a client gets back
// under /play/. Before each fixture test the folder is built on disk, then a server is started on
// it and a client is bound to that server's address and CA file. Ordinary requests go through the
// client. Hostile paths go out as raw request text, since a client library may normalise them
// first. The last two tests need no folder: one runs a server without a web root, the other calls
// the file name check directly.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before a
    // server can read them.
    std::ofstream(file, std::ios::binary) << text;
}

// A tiny web build: the page, its script, wasm with a .gz copy, a hashed file, a folder, and
// links pointing inside and outside the folder; a secret lies beside it.
class WebRootTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ghostd-web-" + std::to_string(::getpid()));
        // Tests in one process share this pid-based path, and creating a symlink that already
        // exists throws, so anything left over goes first.
        fs::remove_all(dir_);
        root_ = dir_ / "web";
        Write(root_ / "index.html", "<!DOCTYPE html>page");
        Write(root_ / "echorun.js", "js");
        Write(root_ / "echorun.wasm", "wasm-plain");
        Write(root_ / "echorun.wasm.gz", "wasm-gzip");
        Write(root_ / "echorun.data", "data");
        Write(root_ / "flag.png", "png");
        Write(root_ / "levels.json", "{}");
        Write(root_ / "echorun.3f9a1c0d.js", "hashed");
        Write(root_ / "sub" / "a.txt", "inner");
        Write(dir_ / "secret.txt", "secret");
        fs::create_symlink(dir_ / "secret.txt", root_ / "out.txt");
        fs::create_symlink(root_ / "echorun.js", root_ / "alias.js");
        TestServerSettings settings;
        settings.service.webRoot = root_.string();
        server_ = std::make_unique<TestGhostd>(Backend::Sqlite, std::move(settings));
        client_ = std::make_unique<TestClient>(server_->BaseUrl(), server_->CaFile());
    }
    void TearDown() override {
        // Reverse order of creation: the client goes before its server, and the server before the
        // folder it serves.
        client_.reset();
        server_.reset();
        fs::remove_all(dir_);
    }
    // The first line of the answer to a GET of target sent as raw bytes (no client tidies it).
    std::string RawStatus(const std::string& target) {
        const std::string answer =
            RawTlsExchange(server_->Port(), server_->CaFile(),
                           "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        // An answer without a line break is returned whole, and an empty one stays empty, so a
        // dropped connection fails the comparison instead of passing.
        return answer.substr(0, answer.find("\r\n"));
    }

    fs::path dir_, root_;
    std::unique_ptr<TestGhostd> server_;
    std::unique_ptr<TestClient> client_;
};

TEST_F(WebRootTest, ServesFilesWithTheirTypesAndCacheHeaders) {
    const struct {
        const char* path;
        const char* type;
        const char* body;
        const char* cache;
    } cases[] = {
        {"/play/", "text/html; charset=utf-8", "<!DOCTYPE html>page", "no-cache"},
        {"/play/index.html", "text/html; charset=utf-8", "<!DOCTYPE html>page", "no-cache"},
        {"/play/echorun.js", "text/javascript; charset=utf-8", "js", "no-cache"},
        {"/play/echorun.wasm", "application/wasm", "wasm-plain", "no-cache"},
        {"/play/echorun.data", "application/octet-stream", "data", "no-cache"},
        {"/play/flag.png", "image/png", "png", "no-cache"},
        {"/play/levels.json", "application/json", "{}", "no-cache"},
        {"/play/echorun.3f9a1c0d.js", "text/javascript; charset=utf-8", "hashed",
         "public, max-age=31536000, immutable"},
        {"/play/sub/a.txt", "text/plain; charset=utf-8", "inner", "no-cache"},
        {"/play/alias.js", "text/javascript; charset=utf-8", "js", "no-cache"},  // a link inside the folder
        {"/play/echorun.js?v=2", "text/javascript; charset=utf-8", "js", "no-cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // echorun.wasm has a .gz copy beside it; asking for identity makes the plain bytes the
        // expected body in every row.
        const TestResponse answer = client_->Get(c.path, {"Accept-Encoding: identity"});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.Header("content-type"), c.type);
        EXPECT_EQ(answer.body, c.body);
        // Only the name carrying a hash may be kept for a year (365 * 86400 = 31536000 seconds); a
        // plain name can get new content in the next build, so it must be revalidated.
        EXPECT_EQ(answer.Header("cache-control"), c.cache);
        EXPECT_EQ(answer.Header("content-encoding"), "");
    }
}

TEST_F(WebRootTest, SendsTheGzipCopyOnlyToClientsThatTakeIt) {
    const TestResponse gzip = client_->Get("/play/echorun.wasm", {"Accept-Encoding: gzip, br"});
    EXPECT_EQ(gzip.status, 200);
    EXPECT_EQ(gzip.body, "wasm-gzip");
    EXPECT_EQ(gzip.Header("content-encoding"), "gzip");
    EXPECT_EQ(gzip.Header("content-type"), "application/wasm");
    // Without Vary, a shared cache could hand the gzip body to a client that cannot unpack it.
    EXPECT_NE(gzip.Header("vary").find("Accept-Encoding"), std::string::npos);

    // A weight of 0 means "not acceptable", so finding the word gzip in the header is not enough
    // to send the copy.
    const TestResponse refused = client_->Get("/play/echorun.wasm", {"Accept-Encoding: gzip;q=0"});
    EXPECT_EQ(refused.body, "wasm-plain");
    EXPECT_EQ(refused.Header("content-encoding"), "");

    // No .gz copy: the file itself, even to a gzip client.
    const TestResponse plain = client_->Get("/play/echorun.js", {"Accept-Encoding: gzip"});
    EXPECT_EQ(plain.body, "js");
    EXPECT_EQ(plain.Header("content-encoding"), "");
}

TEST_F(WebRootTest, FolderWithoutSlashMovesToIt) {
    // At /play a browser would resolve the page's relative links against the site root, hence the
    // redirect to the form with the slash.
    const TestResponse answer = client_->Get("/play");
    EXPECT_EQ(answer.status, 301);
    EXPECT_EQ(answer.Header("location"), "/play/");
}

TEST_F(WebRootTest, RefusesHostilePaths) {
    // Percent escapes here decode to dots, slashes, backslashes and control bytes; the last
    // entries are malformed escapes and a plain missing file. The paths climbing one level above
    // the root point at a secret.txt that does exist, so their 404 is a refusal and not just an
    // absent file.
    const char* cases[] = {
        "/play/../secret.txt",
        "/play/sub/../../secret.txt",
        "/play/%2e%2e/secret.txt",
        "/play/%2E%2E%2Fsecret.txt",
        "/play/..%2fsecret.txt",
        "/play//etc/passwd",
        "/play/%2fetc%2fpasswd",
        "/play/out.txt",  // a link out of the folder
        "/play/sub",      // a folder
        "/play/sub/",
        "/play/./index.html",
        "/play/index.html%00.png",
        "/play/index%0a.html",
        "/play/index%1b.html",
        "/play/sub%5c..%5c..%5csecret.txt",
        "/play/%zz",
        "/play/%2",
        "/play/missing.js",
    };
    for (const char* target : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(RawStatus(target), "HTTP/1.1 404 Not Found");
    }
    EXPECT_EQ(RawStatus("/play/index.html"), "HTTP/1.1 200 OK");  // the same exchange does serve
}

TEST(WebRootOffTest, PlayAnswers404WithoutAWebRoot) {
    TestGhostd server(Backend::Sqlite);
    TestClient client(server.BaseUrl(), server.CaFile());
    // Bare /play is included because with no web root it must give 404, not the redirect.
    for (const char* path : {"/play/", "/play/index.html", "/play"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(client.Get(path).status, 404);
    }
}

TEST(WebRootNamesTest, ContentHashes) {
    // Eight hex digits between dots count as a hash, sixteen after a hyphen do too, while the six
    // in the last case are too few.
    EXPECT_TRUE(HasContentHash("echorun.3f9a1c0d.js"));
    EXPECT_TRUE(HasContentHash("sub/echorun-0123456789abcdef.wasm"));
    EXPECT_FALSE(HasContentHash("echorun.js"));
    EXPECT_FALSE(HasContentHash("deadbeef.js"));  // the name itself, not a hash
    EXPECT_FALSE(HasContentHash("echorun.3f9a1c.js"));
}

}  // namespace
}  // namespace ghostd::test
