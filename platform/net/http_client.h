#pragma once
// The HTTP client: libcurl's multi interface, advanced once per frame. Main thread only.
//
// The app makes one client and adds it to its World as a frame service (world.AddFrameService),
// so every frame ends with one Poll that moves all transfers on and completes the finished ones;
// a routine that awaits UntilDone(*req) then sees the answer in the next frame. Without a world
// (tools, tests) call Poll yourself, with WaitForActivity between polls to sleep until the sockets
// have something to say.
//
// Rules for every request: certificates are always verified (peer and host name) against the
// system's CA store plus the file named by the "ca_file" setting, when set; redirects are not
// followed (a 3xx answer is the answer); gzip and deflate answers are accepted and decoded; a
// request's timeoutSeconds bounds the whole exchange (connect, send, wait, receive), and
// establishing the connection has its own time-out; an answer body over
// the size limit fails the request. Only http and https addresses are allowed. The first client
// sets SIGPIPE to be ignored (when it still has its default action), so a peer hanging up fails a
// write instead of ending the process.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/net/http_request.h"

namespace echo {

/// How a client is set up; the defaults are what the game uses.
struct HttpClientOptions {
    /// Seconds allowed to connect (DNS, TCP and TLS handshake); the exchange itself has no limit.
    long connectTimeoutSeconds = 20;
    /// Longest answer body in bytes (after decompression); a longer one fails the request.
    std::size_t maxBodyBytes = std::size_t{16} * 1024 * 1024;
    /// PEM bundle standing for the system's trusted roots; empty: libcurl's built-in bundle
    /// (the Debian store). The "ca_file" setting's certificates are trusted in addition.
    std::string systemCaBundle;
    /// The User-Agent header sent with every request.
    std::string userAgent = "EchoRun";
};

/// What one request asks for beyond its method, address and body.
struct HttpRequestOptions {
    /// Seconds the whole exchange may take (connect, send, wait, receive); 0: no limit. A request
    /// over it fails with a "timed out" error.
    double timeoutSeconds = 0.0;
    /// Sends the body gzip-compressed with "Content-Encoding: gzip" (POST only).
    bool gzipBody = false;
    /// Longest answer body in bytes for this request; 0: the client's limit.
    std::size_t maxBodyBytes = 0;
};

/// Starts and advances HTTP exchanges; see the file comment.
class HttpClient final : public FrameService {
public:
    explicit HttpClient(HttpClientOptions options = {});
    /// Aborts every exchange still running (their requests read done with the error "aborted").
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a GET of url. Never null; a request that cannot start is done at once with an error.
    HttpRequestPtr Get(std::string url, const HttpRequestOptions& options = {});
    /// Starts a POST of body (raw bytes) to url with the "Content-Type" header set to contentType.
    HttpRequestPtr Post(std::string url, std::string body, std::string contentType,
                        const HttpRequestOptions& options = {});

    /// Moves every running transfer on without blocking and completes the finished ones.
    void Poll();
    /// Blocks up to maxMilliseconds until a running transfer's socket is ready (never in a frame;
    /// for tools and tests that poll without a frame loop).
    void WaitForActivity(int maxMilliseconds);
    /// Number of exchanges still running.
    std::size_t ActiveCount() const { return active_.size(); }

    /// Frame service hook: calls Poll once per frame.
    void Tick(World& world, double frameSeconds) override;

    /// The client the app set up for game code, or nullptr when none is set.
    static HttpClient* Default();
    /// Sets (or with nullptr clears) the client returned by Default(); not owned.
    static void SetDefault(HttpClient* client);

private:
    friend class HttpRequest;
    struct CaCache;

    HttpRequestPtr Start(std::string method, std::string url, std::string body, std::string contentType,
                         const HttpRequestOptions& options);
    // Stops request's transfer and frees it, then finishes the request with error (main thread).
    void Release(HttpRequest& request, std::string error);
    void Forget(HttpRequest& request);
    bool ApplyTrust(HttpTransfer& transfer);

    HttpClientOptions options_;
    void* multi_ = nullptr;  // CURLM*, kept opaque so no curl header leaves this folder
    // CURLSH*: TLS sessions and DNS answers every request shares, so that a new connection to the
    // service resumes its TLS session instead of a full handshake (the multi handle already keeps
    // finished requests' connections open for the next one).
    void* share_ = nullptr;
    std::vector<HttpRequest*> active_;
    std::unique_ptr<CaCache> ca_;
};

}  // namespace echo
