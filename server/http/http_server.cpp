// The HTTP/TLS transport's connections, start and stop. With http_accept.cpp, the only files that
// include the transport library: it compiles slowly, so everything else talks to it through
// http_server.h and http_types.h.

#include "server/http/http_server.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/log.h"
#include "server/http/answer_head.h"
#include "server/http/ascii_case.h"
#include "server/http/http_server_impl.h"
#include "server/http/memory_pool.h"
#include "server/http/tls_stream.h"

namespace ghostd {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

std::string ToString(beast::string_view view) {
    return std::string(view.data(), view.size());
}

// Beyond the header limit the read buffer holds at most this much more, so a chunk line or a
// trailer that never ends costs a bounded buffer, never memory without end.
constexpr size_t kReadSlackBytes = 4096;
constexpr size_t kIdleBufferBytes = 4096;
// Of a request's header lines (and of a chunked body's chunk and trailer lines) a connection
// buffers this much on its own; beyond it the buffer grows to the header limit only with room
// from the server-wide header pool.
constexpr size_t kOwnBufferBytes = 4096;
// Answer bodies up to this size are copied behind their header lines into one write.
constexpr size_t kInlineBodyBytes = 8192;
// The parser keeps one header or trailer line as one field, which cannot pass 64 KB: the buffer
// stays below that, so such a line is refused as too large instead of failing inside the parser.
constexpr size_t kMaxReadBufferBytes = 65000;
// How long a refused request's connection keeps reading (and dropping) what the client still
// sends, so that the client reads the answer instead of a reset.
constexpr double kLingerSeconds = 2;
// TLS sessions kept for resumption (under a kilobyte each); the oldest go first.
constexpr long kTlsSessionsKept = 10000;
constexpr double kShutdownAnswerSeconds = 1;

}  // namespace

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& impl, Worker& worker, tcp::socket socket, std::string clientIp,
            std::shared_ptr<AddressUse> use)
        : use_(std::move(use)),
          impl_(impl),
          worker_(worker),
          bodies_(&impl.bodies, &use_->bodies),
          headers_(&impl.headers, &use_->headers),
          stream_(std::move(socket), impl.ssl.native_handle(), headers_,
                  PoolAccount(&impl.handshakes, &use_->handshakes)),
          fullBuffer_(std::min(impl.options.headerLimitBytes + kReadSlackBytes, kMaxReadBufferBytes)),
          buffer_(std::min(kOwnBufferBytes, fullBuffer_)),
          clientIp_(std::move(clientIp)) {
        // Chunk extensions share the header's budget; a request passing it is refused as 431.
        chunkHeader_ = [this](std::uint64_t, beast::string_view extensions, beast::error_code& ec) {
            extensionBytes_ += extensions.size();
            if (headerBytes_ + extensionBytes_ > impl_.options.headerLimitBytes) ec = http::error::header_limit;
        };
    }

    ~Session() { Forget(); }

    void Run() {
        worker_.sessions.insert(this);
        worker_.load.fetch_add(1, std::memory_order_relaxed);
        Arm(impl_.options.handshakeTimeoutSeconds);
        stream_.async_handshake([self = shared_from_this()](beast::error_code ec) { self->OnHandshake(ec); });
    }

    // Called on this session's thread when the server stops: a connection that waits for its next
    // request is closed now; one inside a request finishes it and closes after the answer.
    void OnStop() {
        if (state_ == State::Handshake) {
            Close();
        } else if (state_ == State::WaitRequest && parser_ && !parser_->got_some() && buffer_.size() == 0) {
            Close();
        }
    }

    // Called once the loops have ended: closes the connection whatever it was doing.
    void Abort() { Close(); }

    // Called by the loop's sweep: closes the connection when its step has outlasted its time-out.
    // A request being handled is bounded by the server itself, so its time does not count.
    void CloseIfLate(std::chrono::steady_clock::time_point now) {
        if (now >= deadline_ && state_ != State::Handling) Close();
    }

    // Called on this session's thread when the shutdown grace period has passed: a request still
    // waiting for its answer (an upload whose commit has not come) is answered 503 now, so it never
    // hears 200 for a commit that may not happen; any other connection closes.
    void OnDeadline() {
        if (state_ != State::Handling) {
            if (state_ != State::Writing) Close();
            return;
        }
        // An upload the store has begun writing is answered by the store (or, if the process
        // ends first, not at all): a 503 now could be followed by its commit.
        if (int open = kGateOpen; gate_ && !gate_->compare_exchange_strong(open, kGateRefused)) return;
        if (!replied_ || replied_->exchange(true)) return;  // its answer is already on the way
        if (guard_) guard_->reset();
        // The routes word the refusal (an upload hears it in the upload answer's shape).
        HttpRequest request;
        request.method = handledMethod_;
        request.target = handledTarget_;
        request.clientIp = clientIp_;
        request.rejectStatus = 503;
        request.rejectReason = "the server is shutting down; try again";
        std::optional<HttpResponse> answer;
        try {
            impl_.handler(std::move(request), [&answer](HttpResponse r) { answer = std::move(r); });
        } catch (const std::exception&) {}
        if (!answer) {
            answer.emplace();
            answer->status = 503;
            answer->SetBody("{\"error\":\"the server is shutting down; try again\"}");
        }
        keepAlive_ = false;
        retryAfter_ = true;
        Write(std::move(*answer));
    }

private:
    enum class State { Handshake, WaitRequest, ReadBody, Handling, Writing, Lingering, Closed };

    // The time-out of the step now pending (handshake, request, body, answer): once it passes,
    // the loop's sweep closes the connection and the pending read or write ends as aborted. Only a
    // deadline is set here, no timer per step: a small answer costs no timer syscalls.
    void Arm(double seconds) { deadline_ = std::chrono::steady_clock::now() + Seconds(seconds); }

    void OnHandshake(beast::error_code ec) {
        if (ec) return Close();
        ReadRequest();
    }

    void ReadRequest() {
        if (impl_.stopping.load()) return Close();
        // Between requests the read buffer keeps no more than a small one's room.
        if (buffer_.size() == 0 && buffer_.capacity() > kIdleBufferBytes) buffer_.shrink_to_fit();
        if (buffer_.size() <= kOwnBufferBytes) ReleaseBufferRoom();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(impl_.options.headerLimitBytes));
        parser_->body_limit(impl_.options.bodyLimitBytes);
        parser_->on_chunk_header(chunkHeader_);
        headerBytes_ = 0;
        extensionBytes_ = 0;
        state_ = State::WaitRequest;
        Arm(firstRequest_ ? impl_.options.readTimeoutSeconds : impl_.options.idleTimeoutSeconds);
        ReadHeader();
    }

    // Reads (on) until the header lines are complete.
    void ReadHeader() {
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, size_t bytes) {
                                    self->headerBytes_ = bytes;
                                    self->OnHeader(ec);
                                });
    }

    void OnHeader(beast::error_code ec) {
        if (state_ == State::Closed) return;
        if (ec == http::error::buffer_overflow && !OwnsFullBuffer()) {
            if (!GrowBuffer()) return Busy();
            return ReadHeader();
        }
        if (ec == asio::error::no_buffer_space) return Busy();
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return Reject(431, "request header too large");
        // A declared length over the limit is refused as soon as the header is read.
        if (ec == http::error::body_limit) return Reject(413, "request body too large");
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted || ec == beast::error::timeout ||
            !parser_->got_some()) {
            return Close();
        }
        if (ec) return Reject(400, "malformed request");
        const auto& header = parser_->get();
        // HTTP/1.1 names the host it asks, exactly once.
        if (header.version() >= 11 && header.count(http::field::host) != 1)
            return Reject(400, "a request must name its Host once");
        if (auto length = parser_->content_length(); length && *length > impl_.options.bodyLimitBytes) {
            return Reject(413, "request body too large");
        }
        Arm(impl_.options.readTimeoutSeconds);
        if (parser_->is_done()) return Handle();
        // The body's bytes count against the server-wide cap until the routes have taken them.
        const size_t reserve =
            parser_->content_length() ? static_cast<size_t>(*parser_->content_length()) : impl_.options.bodyLimitBytes;
        if (!bodies_.Reserve(reserve)) {
            retryAfter_ = true;
            return Reject(503, "the server is receiving too many uploads; try again");
        }
        bodyReserved_ = reserve;
        if (EqualsIgnoreCase(header[http::field::expect], "100-continue")) {
            // Clients that ask first would otherwise wait a second before sending the body.
            continue_.emplace(http::status::continue_, header.version());
            state_ = State::Writing;
            http::async_write(stream_, *continue_, [self = shared_from_this()](beast::error_code wec, size_t) {
                if (wec) return self->Close();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        state_ = State::ReadBody;
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
    }

    void OnBody(beast::error_code ec) {
        if (state_ == State::Closed) return;
        if (ec == http::error::body_limit) return Reject(413, "request body too large");
        if (ec == http::error::buffer_overflow && !OwnsFullBuffer()) {
            if (!GrowBuffer()) return Busy();
            return ReadBody();
        }
        if (ec == asio::error::no_buffer_space) return Busy();
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return Reject(431, "request header too large");
        if (ec == asio::error::operation_aborted || ec == beast::error::timeout || ec == http::error::end_of_stream ||
            ec == http::error::partial_message) {
            return Close();
        }
        if (ec) return Reject(400, "malformed request");
        if (parser_->chunked() && FieldBytes() + extensionBytes_ > impl_.options.headerLimitBytes)
            return Reject(431, "request header too large");
        Handle();
    }

    // The header and trailer lines of the request as received (trailers join the header fields).
    size_t FieldBytes() {
        size_t bytes = 0;
        for (const auto& field : parser_->get()) bytes += field.name_string().size() + field.value().size() + 4;
        return bytes;
    }

    // A line longer than the connection's own buffer needs room from the header pool, up to the
    // header limit; it goes back once the buffer holds no more than its own share again.
    bool OwnsFullBuffer() const { return buffer_.max_size() >= fullBuffer_; }
    bool GrowBuffer() {
        const size_t room = fullBuffer_ - buffer_.max_size();
        if (!headers_.Reserve(room)) return false;
        bufferRoom_ += room;
        buffer_.max_size(fullBuffer_);
        return true;
    }
    void ReleaseBufferRoom() {
        if (bufferRoom_ == 0) return;
        headers_.Release(bufferRoom_);
        bufferRoom_ = 0;
        buffer_.max_size(std::min(kOwnBufferBytes, fullBuffer_));
    }
    // The pools are full: the client hears 503 with Retry-After and may come back.
    void Busy() {
        retryAfter_ = true;
        Reject(503, "the server is receiving too many requests; try again");
    }

    void ReleaseBody() {
        if (bodyReserved_ != 0) bodies_.Release(bodyReserved_);
        bodyReserved_ = 0;
    }

    HttpRequest MakeRequest() {
        HttpRequest request;
        request.clientIp = clientIp_;
        if (!parser_) return request;
        auto& message = parser_->get();
        request.method = ToString(message.method_string());
        request.target = ToString(message.target());
        request.acceptEncoding = ToString(message[http::field::accept_encoding]);
        request.contentEncoding = ToString(message[http::field::content_encoding]);
        auto type = message.find(http::field::content_type);
        request.hasContentType = type != message.end();
        if (request.hasContentType) request.contentType = ToString(type->value());
        return request;
    }

    void Handle() {
        HttpRequest request = MakeRequest();
        handledMethod_ = request.method;
        handledTarget_ = request.target;
        keepAlive_ = parser_->get().keep_alive();
        request.body = parser_->release().body();
        Respond(std::move(request));
    }

    // The transport refused the request: the routes still word the answer (and log it), then the
    // connection closes because the rest of the stream cannot be trusted.
    void Reject(int status, std::string reason) {
        HttpRequest request = MakeRequest();
        request.rejectStatus = status;
        request.rejectReason = std::move(reason);
        keepAlive_ = false;
        rejected_ = true;
        // What the parser holds of a refused body is of no use any more.
        if (parser_) parser_->get().body().clear();
        ReleaseBody();
        Respond(std::move(request));
    }

    void Respond(HttpRequest request) {
        state_ = State::Handling;
        // The loop must not run out of work while the answer is on its way from another thread.
        auto guard =
            std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(worker_.ioc.get_executor());
        auto replied = std::make_shared<std::atomic<bool>>(false);
        guard_ = guard;
        replied_ = replied;
        gate_ = std::make_shared<std::atomic<int>>(kGateOpen);
        request.commitGate = gate_;
        HttpReply reply = [self = shared_from_this(), guard, replied](HttpResponse answer) {
            if (replied->exchange(true)) return;
            asio::dispatch(self->worker_.ioc, [self, guard, answer = std::move(answer)]() mutable {
                self->Write(std::move(answer));
                guard->reset();
            });
        };
        try {
            impl_.handler(std::move(request), reply);
        } catch (const std::exception& e) {
            echo::LogError(std::string("ghostd: handler failed: ") + e.what());
            HttpResponse answer;
            answer.status = 500;
            answer.SetBody("{\"error\":\"internal error\"}");
            reply(std::move(answer));
        }
        // The routes have taken what they need of the body (an upload keeps only its summary).
        ReleaseBody();
    }

    void Write(HttpResponse answer) {
        if (state_ == State::Closed) return;
        guard_.reset();
        replied_.reset();
        gate_.reset();
        if (answer.hangUp) return Close();
        if (impl_.stopping.load()) keepAlive_ = false;
        body_ = answer.body;
        const size_t bodySize = answer.BodySize();
        // The header lines are written here, not through the HTTP library's serializer: a small
        // answer goes out as one buffer (and one TLS record) with its body copied behind them.
        wire_.clear();
        AppendAnswerHead(wire_, answer, {keepAlive_, retryAfter_});
        const bool small = bodySize <= kInlineBodyBytes;
        if (small && bodySize != 0) wire_.append(*body_);
        const std::array<asio::const_buffer, 2> buffers = {
            asio::buffer(wire_), small || !body_ ? asio::const_buffer() : asio::buffer(*body_)};
        state_ = State::Writing;
        Arm(impl_.options.readTimeoutSeconds);
        // OnWrite may run inside this call (and close the connection): the session stays alive
        // until the call returns.
        auto self = shared_from_this();
        stream_.WriteAllNow(buffers, [self](beast::error_code ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(beast::error_code ec) {
        if (state_ == State::Closed) return;
        body_.reset();
        if (wire_.capacity() > kIdleBufferBytes) std::string().swap(wire_);
        if (!ec && rejected_) return Linger();
        if (ec || !keepAlive_) return Close();
        firstRequest_ = false;
        ReadRequest();
    }

    // After refusing a request the client may still be sending its body: stop sending, then read
    // and drop what arrives for a moment, so the answer is read before the connection goes.
    void Linger() {
        state_ = State::Lingering;
        // From here on only plain bytes are read and dropped: what the request held goes now.
        stream_.Release();
        parser_.reset();
        buffer_.clear();
        buffer_.shrink_to_fit();
        ReleaseBufferRoom();
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        Arm(kLingerSeconds);
        Drain();
    }

    void Drain() {
        stream_.socket().async_read_some(asio::buffer(worker_.drain),
                                         [self = shared_from_this()](beast::error_code ec, size_t) {
                                             if (self->state_ != State::Lingering) return;
                                             if (ec) return self->Close();
                                             self->Drain();
                                         });
    }

    void Close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        beast::error_code ec;
        auto& socket = stream_.socket();
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        Forget();
    }

    void Forget() {
        if (forgotten_) return;
        forgotten_ = true;
        if (worker_.sessions.erase(this) != 0) worker_.load.fetch_sub(1, std::memory_order_relaxed);
        ReleaseBody();
        ReleaseBufferRoom();
        impl_.ReleaseAddress(clientIp_);
        impl_.connections.fetch_sub(1);
    }

    // First, so that it goes last: the stream gives its reservations back through it.
    std::shared_ptr<AddressUse> use_;
    HttpServer::Impl& impl_;
    Worker& worker_;
    PoolAccount bodies_;
    PoolAccount headers_;
    TlsStream stream_;
    std::chrono::steady_clock::time_point deadline_{};
    const size_t fullBuffer_;  // the read buffer's room at the header limit
    beast::flat_buffer buffer_;
    std::function<void(std::uint64_t, beast::string_view, beast::error_code&)> chunkHeader_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    std::string wire_;  // the answer's header lines, and its body when small
    std::shared_ptr<const std::string> body_;
    std::string clientIp_;
    std::string handledMethod_, handledTarget_;  // of the request being handled
    std::shared_ptr<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    std::shared_ptr<std::atomic<bool>> replied_;
    CommitGate gate_;  // of the request being handled
    size_t headerBytes_ = 0;
    size_t extensionBytes_ = 0;
    size_t bodyReserved_ = 0;
    size_t bufferRoom_ = 0;  // of the header pool
    State state_ = State::Handshake;
    bool rejected_ = false;
    bool retryAfter_ = false;
    bool keepAlive_ = true;
    bool firstRequest_ = true;
    bool forgotten_ = false;
};

// One timer per loop instead of one per connection step. It stops once the server stops and its
// connections are gone, so that the loop can end.
void HttpServer::Impl::Sweep(Worker& worker) {
    const double shortest = std::min(
        {options.handshakeTimeoutSeconds, options.readTimeoutSeconds, options.idleTimeoutSeconds, kLingerSeconds});
    worker.sweep.expires_after(Seconds(std::clamp(shortest / 4, 0.01, 0.25)));
    worker.sweep.async_wait([this, &worker](beast::error_code ec) {
        if (ec) return;
        const auto now = std::chrono::steady_clock::now();
        std::vector<Session*> sessions(worker.sessions.begin(), worker.sessions.end());
        for (Session* s : sessions) {
            if (worker.sessions.count(s)) s->CloseIfLate(now);
        }
        if (stopping.load() && worker.sessions.empty()) return;
        Sweep(worker);
    });
}

void HttpServer::Impl::Admit(Worker& worker, tcp::socket socket) {
    beast::error_code ignored;
    if (connections.fetch_add(1) >= options.maxConnections) {
        connections.fetch_sub(1);
        socket.close(ignored);
        return;
    }
    beast::error_code optionError;
    auto remote = socket.remote_endpoint(optionError);
    std::string ip = optionError ? std::string() : remote.address().to_string();
    // One client address gets its share of the connections, so it cannot shut out the others.
    std::shared_ptr<AddressUse> use = AdmitAddress(ip);
    if (!use) {
        connections.fetch_sub(1);
        socket.close(ignored);
        return;
    }
    socket.set_option(tcp::no_delay(true), optionError);
    std::make_shared<Session>(*this, worker, std::move(socket), std::move(ip), std::move(use))->Run();
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    const double share = std::clamp(impl_->options.addressShare, 0.001, 1.0);
    impl_->bodies.SetCapacity(impl_->options.bodyMemoryBytes, share);
    impl_->headers.SetCapacity(impl_->options.headerMemoryBytes, share);
    impl_->handshakes.SetCapacity(static_cast<size_t>(std::max(impl_->options.maxHandshakes, 1)), share);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    Stop();
}

echo::Result<void> HttpServer::Start() {
    Impl& impl = *impl_;
    if (impl.started) return echo::Error{"http server: already started"};
    const HttpServerOptions& o = impl.options;

    beast::error_code ec;
    SSL_CTX_set_min_proto_version(impl.ssl.native_handle(), TLS1_2_VERSION);
    // TLS 1.2 offers only forward-secret AEAD suites (TLS 1.3 has nothing else): no CBC, so no
    // padding-oracle timing such as LUCKY13.
    SSL_CTX_set_cipher_list(impl.ssl.native_handle(),
                            "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                            "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                            "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    // OpenSSL reads the socket itself: let it take what has arrived in one read, not a record
    // header and then its body.
    SSL_CTX_set_read_ahead(impl.ssl.native_handle(), 1);
    // A connection gives back its record buffers while it has nothing to read or write, so that
    // thousands of idle or slow connections do not hold 30 KB each.
    SSL_CTX_set_mode(impl.ssl.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX* ctx = impl.ssl.native_handle();
    // X25519 first, as the game offers it: a server preferring another group than the share it
    // takes tells the client its own list in every handshake.
    SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384:P-521");
    // One TLS 1.3 session ticket a handshake, not OpenSSL's two: a client resumes with one. The
    // ticket names a session kept in this process's bounded cache instead of carrying the whole
    // session sealed (about 60 bytes down instead of 230). A session the cache no longer holds, or
    // one another instance made, only costs the client a full handshake.
    SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    SSL_CTX_set_num_tickets(ctx, 1);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_SERVER);
    SSL_CTX_sess_set_cache_size(ctx, kTlsSessionsKept);
    static constexpr unsigned char kSessionContext[] = {'g', 'h', 'o', 's', 't', 'd'};
    SSL_CTX_set_session_id_context(ctx, kSessionContext, sizeof kSessionContext);
    impl.ssl.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::single_dh_use, ec);
    impl.ssl.use_certificate_chain_file(o.certFile, ec);
    if (ec) return echo::Error{"http server: cannot load certificate " + o.certFile + ": " + ec.message()};
    impl.ssl.use_private_key_file(o.keyFile, asio::ssl::context::pem, ec);
    if (ec) return echo::Error{"http server: cannot load key " + o.keyFile + ": " + ec.message()};

    asio::ip::address address = asio::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
    if (ec) return echo::Error{"http server: bad listen address '" + o.host + "' (give an IP address)"};

    int threads = o.threads > 0 ? o.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    uint16_t port = o.port;
    if (port != 0) {
        // Every loop binds the port with SO_REUSEPORT, which would also let this server join the
        // listening sockets of another ghostd of the same user already there and silently split
        // the clients with it. A plain bind first tells whether the port is taken.
        asio::io_context probeContext{1};
        tcp::acceptor probe(probeContext);
        const tcp::endpoint endpoint(address, port);
        probe.open(endpoint.protocol(), ec);
        if (!ec) probe.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) probe.bind(endpoint, ec);
        if (ec) {
            return echo::Error{"http server: cannot listen on " + o.host + ":" + std::to_string(port) + ": " +
                               ec.message()};
        }
    }
    for (int i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->acceptor.emplace(worker->ioc);
        tcp::endpoint endpoint(address, port);
        auto& acceptor = *worker->acceptor;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.set_option(ReusePort(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            return echo::Error{"http server: cannot listen on " + o.host + ":" + std::to_string(port) + ": " +
                               ec.message()};
        }
        port = acceptor.local_endpoint().port();
        impl.workers.push_back(std::move(worker));
    }
    impl.port = port;
    impl.started = true;

    for (auto& worker : impl.workers) {
        impl.Accept(*worker);
        impl.Sweep(*worker);
        Worker* w = worker.get();
        worker->thread = std::thread([&impl, w] {
            // OpenSSL writes the sockets with write(): a client that hung up must give EPIPE on
            // this thread, not a SIGPIPE that ends the process. Blocked, the signal stays pending
            // on this thread and is never delivered.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            for (;;) {
                try {
                    w->ioc.run();
                    break;
                } catch (const std::exception& e) {
                    echo::LogError(std::string("ghostd: event loop error: ") + e.what());
                }
            }
            std::lock_guard lock(impl.doneMutex);
            ++impl.workersDone;
            impl.doneCv.notify_all();
        });
    }
    return echo::Ok();
}

uint16_t HttpServer::Port() const {
    return impl_->port.load();
}

bool HttpServer::Stopping() const {
    return impl_->stopping.load();
}

int HttpServer::OpenConnections() const {
    return impl_->connections.load();
}

size_t HttpServer::BodyRoomInUse() const {
    return impl_->bodies.InUse();
}

size_t HttpServer::HeaderRoomInUse() const {
    return impl_->headers.InUse();
}

int HttpServer::HandshakesInProgress() const {
    return static_cast<int>(impl_->handshakes.InUse());
}

TransportGauges HttpServer::Gauges() const {
    return {OpenConnections(), HandshakesInProgress(), BodyRoomInUse(), HeaderRoomInUse()};
}

std::vector<int> HttpServer::LoopLoads() const {
    std::vector<int> loads;
    for (const auto& worker : impl_->workers) loads.push_back(worker->load.load());
    return loads;
}

void HttpServer::Stop() {
    Impl& impl = *impl_;
    std::lock_guard stopLock(impl.stopMutex);
    if (!impl.started || impl.stopped) return;
    impl.stopped = true;
    impl.stopping = true;
    for (auto& worker : impl.workers) {
        Worker* w = worker.get();
        asio::post(w->ioc, [w] {
            beast::error_code ec;
            w->acceptor->close(ec);
            w->acceptPause.cancel();
            std::vector<Session*> sessions(w->sessions.begin(), w->sessions.end());
            for (Session* s : sessions) s->OnStop();
            if (w->sessions.empty()) w->sweep.cancel();
        });
    }
    {
        std::unique_lock lock(impl.doneMutex);
        const size_t count = impl.workers.size();
        auto allDone = [&] { return static_cast<size_t>(impl.workersDone) == count; };
        if (!impl.doneCv.wait_for(lock, Seconds(impl.options.shutdownGraceSeconds), allDone)) {
            echo::LogWarning(
                "ghostd: requests still running after the shutdown grace period; answering them "
                "503 and closing");
            for (auto& worker : impl.workers) {
                Worker* w = worker.get();
                asio::post(w->ioc, [w] {
                    w->acceptPause.cancel();
                    std::vector<Session*> sessions(w->sessions.begin(), w->sessions.end());
                    for (Session* s : sessions) s->OnDeadline();
                });
            }
            // The last answers get a moment to go out; then the loops end whatever is left.
            if (!impl.doneCv.wait_for(lock, Seconds(kShutdownAnswerSeconds), allDone)) {
                for (auto& worker : impl.workers) worker->ioc.stop();
            }
        }
    }
    for (auto& worker : impl.workers) {
        if (worker->thread.joinable()) worker->thread.join();
    }
    // What a forced stop left open (an upload whose commit had begun, which gets no answer that
    // might be false) is closed now, with no loop running, so its client hears the end at once.
    for (auto& worker : impl.workers) {
        std::vector<Session*> sessions(worker->sessions.begin(), worker->sessions.end());
        for (Session* s : sessions) s->Abort();
    }
    // The loops stay (stopped) until the server goes, so an answer that arrives late after a forced
    // stop is queued on a loop that still exists and simply never runs.
}

}  // namespace ghostd
