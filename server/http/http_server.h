#pragma once
// The HTTPS/1.1 transport of ghostd: one event loop per thread, each with its own listening socket
// on the same port (SO_REUSEPORT lets the kernel spread connections), keep-alive, Nagle off, read
// and idle time-outs, connection caps (in all and per client address), a request body limit and
// a cap on the body bytes all connections hold at once. Requests are handed to one
// thread-safe handler; the transport never interprets paths.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "server/http/http_types.h"
#include "server/http/metrics.h"

namespace ghostd {

/// How the transport listens and what it tolerates.
struct HttpServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 4001;                // 0 picks a free port (see HttpServer::Port)
    int threads = 0;                     // event loops; 0 uses the number of hardware threads
    std::string certFile;                // PEM certificate chain (server certificate first)
    std::string keyFile;                 // PEM private key
    double handshakeTimeoutSeconds = 5;  // a new connection must finish its TLS handshake in this
    double readTimeoutSeconds = 10;      // a started request must arrive within this
    double idleTimeoutSeconds = 30;      // a kept-alive connection with no new request closes after this
    int maxConnections = 4096;           // connections beyond this are closed at once
    int maxConnectionsPerAddress = 64;   // connections from one client address beyond this, too
    // TLS handshakes under way at once (each holds some 44 KB); a connection whose hello comes when
    // there is no place is closed at once.
    int maxHandshakes = 512;
    size_t bodyLimitBytes = 1 << 20;  // larger request bodies are answered 413
    // Header lines, chunk extensions and trailer lines of one request together; beyond it 431.
    // At most 65000 (a longer line could not be held as one field).
    size_t headerLimitBytes = 16 << 10;
    // Request bodies being received, all connections together; a request that would pass it is
    // answered 503 with Retry-After. A body without a declared length counts as bodyLimitBytes.
    size_t bodyMemoryBytes = 64 << 20;
    // Buffer room for what clients have sent but not finished, all connections together: read
    // buffers grown past each connection's first 4 KB for long header, chunk and trailer lines,
    // and TLS records (about 17 KB each) still arriving or not read to their end. A request
    // needing room when there is none is answered 503 with Retry-After.
    size_t headerMemoryBytes = 32 << 20;
    // A client address may hold at most this share of what the other addresses leave of each
    // pool (handshakes, body memory, header memory): one address alone gets at most this share of
    // a pool, and many holding theirs still leave room for the others.
    double addressShare = 0.125;
    // Stop() waits this long for in-flight requests; those still waiting then are answered 503.
    double shutdownGraceSeconds = 10;
};

/// Answers one request, now or later through reply (e.g. after a database commit, from another
/// thread); called on any event-loop thread, so it must be thread-safe and must not block.
using HttpHandler = std::function<void(HttpRequest, HttpReply)>;

/// An HTTPS server; Start() binds and runs the event loops, Stop() ends them gracefully.
class HttpServer {
public:
    HttpServer(HttpServerOptions options, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Loads the certificate, binds every listening socket and starts the event-loop threads.
    echo::Result<void> Start();
    /// The bound port (useful after binding port 0); 0 before Start().
    uint16_t Port() const;
    /// Stops accepting, closes idle connections, lets in-flight requests finish (their answers say
    /// Connection: close), then joins the threads. Safe to call twice and from any thread but a
    /// loop's.
    void Stop();
    /// True once Stop() has begun.
    bool Stopping() const;
    /// Number of open connections right now.
    int OpenConnections() const;
    /// Bytes of the body pool that connections hold right now.
    size_t BodyRoomInUse() const;
    /// Bytes of the header pool that connections hold right now.
    size_t HeaderRoomInUse() const;
    /// TLS handshakes under way right now.
    int HandshakesInProgress() const;
    /// Open connections, handshakes and pool bytes held right now, for the metrics page.
    TransportGauges Gauges() const;
    /// The connections each event loop serves right now.
    std::vector<int> LoopLoads() const;

    /// The transport's internals, defined beside the implementation.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ghostd
