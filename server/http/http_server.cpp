// The only file that includes the HTTP/TLS transport library: it compiles slowly, so everything
// else talks to it through http_server.h and http_types.h.

#include "server/http/http_server.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/base/log.h"
#include "server/http/ascii_case.h"
#include "server/http/tls_stream.h"

namespace ghostd {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

std::string ToString(beast::string_view view) {
    return std::string(view.data(), view.size());
}

std::chrono::steady_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

class Session;

// One event loop with its own listening socket; its sessions are touched only on its thread.
// The session set is declared first so that it outlives the loop, whose destruction may still end
// sessions after a forced stop.
struct Worker {
    std::unordered_set<Session*> sessions;
    asio::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;
};

}  // namespace

struct HttpServer::Impl {
    HttpServerOptions options;
    HttpHandler handler;
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    std::atomic<int> connections{0};
    std::atomic<bool> stopping{false};
    std::atomic<uint16_t> port{0};
    std::mutex doneMutex;
    std::condition_variable doneCv;
    int workersDone = 0;
    bool started = false;
    bool stopped = false;
    std::mutex stopMutex;
    // Last, so that sessions ended while their loops are destroyed still find everything above.
    std::vector<std::unique_ptr<Worker>> workers;

    void Accept(Worker& worker);
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& impl, Worker& worker, tcp::socket socket, std::string clientIp)
        : impl_(impl),
          worker_(worker),
          stream_(std::move(socket), impl.ssl.native_handle()),
          timer_(worker.ioc),
          clientIp_(std::move(clientIp)) {}

    ~Session() { Forget(); }

    void Run() {
        worker_.sessions.insert(this);
        Arm(impl_.options.readTimeoutSeconds);
        stream_.async_handshake(
            [self = shared_from_this()](beast::error_code ec) { self->OnHandshake(ec); });
    }

    // Called on this session's thread when the server stops: a connection that waits for its next
    // request is closed now; one inside a request finishes it and closes after the answer.
    void OnStop() {
        if (state_ == State::Handshake) {
            Close();
        } else if (state_ == State::WaitRequest && parser_ && !parser_->got_some() &&
                   buffer_.size() == 0) {
            Close();
        }
    }

private:
    enum class State { Handshake, WaitRequest, ReadBody, Handling, Writing, Closed };

    // The time-out of the step now pending (handshake, request, body, answer): when it passes, the
    // connection closes and the pending read or write ends as aborted. A request being handled is
    // bounded by the server itself, so its time does not count.
    void Arm(double seconds) {
        timer_.expires_after(Seconds(seconds));
        timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
            if (ec)
                return;  // set again, or the connection closed
            if (auto self = weak.lock(); self && self->state_ != State::Handling)
                self->Close();
        });
    }

    void OnHandshake(beast::error_code ec) {
        if (ec)
            return Close();
        ReadRequest();
    }

    void ReadRequest() {
        if (impl_.stopping.load())
            return Close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(impl_.options.headerLimitBytes));
        parser_->body_limit(impl_.options.bodyLimitBytes);
        state_ = State::WaitRequest;
        Arm(firstRequest_ ? impl_.options.readTimeoutSeconds : impl_.options.idleTimeoutSeconds);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (state_ == State::Closed)
            return;
        if (ec == http::error::header_limit)
            return Reject(431, "request header too large");
        // A declared length over the limit is refused as soon as the header is read.
        if (ec == http::error::body_limit)
            return Reject(413, "request body too large");
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == beast::error::timeout || !parser_->got_some()) {
            return Close();
        }
        if (ec)
            return Reject(400, "malformed request");
        const auto& header = parser_->get();
        if (auto length = parser_->content_length();
            length && *length > impl_.options.bodyLimitBytes) {
            return Reject(413, "request body too large");
        }
        Arm(impl_.options.readTimeoutSeconds);
        if (parser_->is_done())
            return Handle();
        if (EqualsIgnoreCase(header[http::field::expect], "100-continue")) {
            // Clients that ask first would otherwise wait a second before sending the body.
            continue_.emplace(http::status::continue_, header.version());
            state_ = State::Writing;
            http::async_write(stream_, *continue_,
                              [self = shared_from_this()](beast::error_code wec, size_t) {
                                  if (wec)
                                      return self->Close();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        state_ = State::ReadBody;
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
    }

    void OnBody(beast::error_code ec) {
        if (state_ == State::Closed)
            return;
        if (ec == http::error::body_limit)
            return Reject(413, "request body too large");
        if (ec == asio::error::operation_aborted || ec == beast::error::timeout ||
            ec == http::error::end_of_stream || ec == http::error::partial_message) {
            return Close();
        }
        if (ec)
            return Reject(400, "malformed request");
        Handle();
    }

    HttpRequest MakeRequest() {
        HttpRequest request;
        request.clientIp = clientIp_;
        if (!parser_)
            return request;
        auto& message = parser_->get();
        request.method = ToString(message.method_string());
        request.target = ToString(message.target());
        request.acceptEncoding = ToString(message[http::field::accept_encoding]);
        auto type = message.find(http::field::content_type);
        request.hasContentType = type != message.end();
        if (request.hasContentType)
            request.contentType = ToString(type->value());
        return request;
    }

    void Handle() {
        HttpRequest request = MakeRequest();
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
        Respond(std::move(request));
    }

    void Respond(HttpRequest request) {
        state_ = State::Handling;
        // The loop must not run out of work while the answer is on its way from another thread.
        auto guard = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
            worker_.ioc.get_executor());
        auto replied = std::make_shared<std::atomic<bool>>(false);
        HttpReply reply = [self = shared_from_this(), guard, replied](HttpResponse answer) {
            if (replied->exchange(true))
                return;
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
    }

    void Write(HttpResponse answer) {
        if (state_ == State::Closed)
            return;
        if (impl_.stopping.load())
            keepAlive_ = false;
        body_ = answer.body ? answer.body : std::make_shared<const std::string>();
        response_.emplace();
        auto& res = *response_;
        res.version(11);
        res.result(static_cast<unsigned>(answer.status));
        res.set(http::field::content_type, answer.contentType);
        if (!answer.contentEncoding.empty())
            res.set(http::field::content_encoding, answer.contentEncoding);
        if (answer.varyAcceptEncoding)
            res.set(http::field::vary, "Accept-Encoding");
        for (const auto& [name, value] : answer.headers)
            res.set(name, value);
        res.keep_alive(keepAlive_);
        res.body() = http::span_body<const char>::value_type(body_->data(), body_->size());
        res.prepare_payload();
        state_ = State::Writing;
        Arm(impl_.options.readTimeoutSeconds);
        http::async_write(stream_, res, [self = shared_from_this()](beast::error_code ec, size_t) {
            self->OnWrite(ec);
        });
    }

    void OnWrite(beast::error_code ec) {
        if (state_ == State::Closed)
            return;
        response_.reset();
        body_.reset();
        if (ec || !keepAlive_)
            return Close();
        firstRequest_ = false;
        ReadRequest();
    }

    void Close() {
        if (state_ == State::Closed)
            return;
        state_ = State::Closed;
        beast::error_code ec;
        timer_.cancel();
        auto& socket = stream_.socket();
        socket.shutdown(tcp::socket::shutdown_both, ec);
        socket.close(ec);
        Forget();
    }

    void Forget() {
        if (forgotten_)
            return;
        forgotten_ = true;
        worker_.sessions.erase(this);
        impl_.connections.fetch_sub(1);
    }

    HttpServer::Impl& impl_;
    Worker& worker_;
    TlsStream stream_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::empty_body>> continue_;
    std::optional<http::response<http::span_body<const char>>> response_;
    std::shared_ptr<const std::string> body_;
    std::string clientIp_;
    State state_ = State::Handshake;
    bool keepAlive_ = true;
    bool firstRequest_ = true;
    bool forgotten_ = false;
};

}  // namespace

void HttpServer::Impl::Accept(Worker& worker) {
    worker.acceptor->async_accept(
        worker.ioc, [this, &worker](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted || !worker.acceptor->is_open())
                    return;
                // Out of descriptors and the like: keep serving the connections we have.
                echo::LogWarning("ghostd: accept failed: " + ec.message());
                return Accept(worker);
            }
            if (stopping.load())
                return;
            if (connections.fetch_add(1) >= options.maxConnections) {
                connections.fetch_sub(1);
                beast::error_code ignored;
                socket.close(ignored);
                return Accept(worker);
            }
            beast::error_code optionError;
            socket.set_option(tcp::no_delay(true), optionError);
            auto remote = socket.remote_endpoint(optionError);
            std::string ip = optionError ? std::string() : remote.address().to_string();
            std::make_shared<Session>(*this, worker, std::move(socket), std::move(ip))->Run();
            Accept(worker);
        });
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer() {
    Stop();
}

echo::Result<void> HttpServer::Start() {
    Impl& impl = *impl_;
    if (impl.started)
        return echo::Error{"http server: already started"};
    const HttpServerOptions& o = impl.options;

    beast::error_code ec;
    SSL_CTX_set_min_proto_version(impl.ssl.native_handle(), TLS1_2_VERSION);
    // OpenSSL reads the socket itself: let it take what has arrived in one read, not a record
    // header and then its body.
    SSL_CTX_set_read_ahead(impl.ssl.native_handle(), 1);
    impl.ssl.set_options(
        asio::ssl::context::default_workarounds | asio::ssl::context::single_dh_use, ec);
    impl.ssl.use_certificate_chain_file(o.certFile, ec);
    if (ec)
        return echo::Error{"http server: cannot load certificate " + o.certFile + ": " +
                           ec.message()};
    impl.ssl.use_private_key_file(o.keyFile, asio::ssl::context::pem, ec);
    if (ec)
        return echo::Error{"http server: cannot load key " + o.keyFile + ": " + ec.message()};

    asio::ip::address address =
        asio::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
    if (ec)
        return echo::Error{"http server: bad listen address '" + o.host + "' (give an IP address)"};

    int threads = o.threads > 0 ? o.threads : static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1)
        threads = 1;
    uint16_t port = o.port;
    if (port != 0) {
        // Every loop binds the port with SO_REUSEPORT, which would also let this server join the
        // listening sockets of another ghostd of the same user already there and silently split
        // the clients with it. A plain bind first tells whether the port is taken.
        asio::io_context probeContext{1};
        tcp::acceptor probe(probeContext);
        const tcp::endpoint endpoint(address, port);
        probe.open(endpoint.protocol(), ec);
        if (!ec)
            probe.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            probe.bind(endpoint, ec);
        if (ec) {
            return echo::Error{"http server: cannot listen on " + o.host + ":" +
                               std::to_string(port) + ": " + ec.message()};
        }
    }
    for (int i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->acceptor.emplace(worker->ioc);
        tcp::endpoint endpoint(address, port);
        auto& acceptor = *worker->acceptor;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            acceptor.set_option(ReusePort(true), ec);
        if (!ec)
            acceptor.bind(endpoint, ec);
        if (!ec)
            acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            return echo::Error{"http server: cannot listen on " + o.host + ":" +
                               std::to_string(port) + ": " + ec.message()};
        }
        port = acceptor.local_endpoint().port();
        impl.workers.push_back(std::move(worker));
    }
    impl.port = port;
    impl.started = true;

    for (auto& worker : impl.workers) {
        impl.Accept(*worker);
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

void HttpServer::Stop() {
    Impl& impl = *impl_;
    std::lock_guard stopLock(impl.stopMutex);
    if (!impl.started || impl.stopped)
        return;
    impl.stopped = true;
    impl.stopping = true;
    for (auto& worker : impl.workers) {
        Worker* w = worker.get();
        asio::post(w->ioc, [w] {
            beast::error_code ec;
            w->acceptor->close(ec);
            std::vector<Session*> sessions(w->sessions.begin(), w->sessions.end());
            for (Session* s : sessions)
                s->OnStop();
        });
    }
    {
        std::unique_lock lock(impl.doneMutex);
        const size_t count = impl.workers.size();
        if (!impl.doneCv.wait_for(lock, Seconds(impl.options.shutdownGraceSeconds),
                                  [&] { return static_cast<size_t>(impl.workersDone) == count; })) {
            echo::LogWarning(
                "ghostd: requests still running after the shutdown grace period; closing them");
            for (auto& worker : impl.workers)
                worker->ioc.stop();
        }
    }
    for (auto& worker : impl.workers) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
    // The loops stay (stopped) until the server goes, so an answer that arrives late after a forced
    // stop is queued on a loop that still exists and simply never runs.
}

}  // namespace ghostd
