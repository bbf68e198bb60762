#pragma once
// A small blocking HTTP/1.1 server on 127.0.0.1 for client tests: one thread accepts, one thread
// per connection answers through a handler, every answer closes its connection. With a certificate
// and key it speaks TLS instead of plain HTTP.

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace echo::testing {

/// A request as the server read it.
struct SeenRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// The header named name (case-insensitive), or empty.
    std::string Header(std::string_view name) const;
};

/// What the handler wants sent back.
struct CannedAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool withoutLength = false;  // end the body by closing instead of a Content-Length
    bool stall = false;          // send the headers and part of the body, then wait for the client to go
};

class LoopbackHttpServer {
public:
    using Handler = std::function<CannedAnswer(const SeenRequest&)>;
    /// Starts listening on a free port; certFile/keyFile (PEM) make it an HTTPS server.
    explicit LoopbackHttpServer(Handler handler, std::string certFile = {}, std::string keyFile = {});
    /// Closes every connection and joins every thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// The port it listens on.
    int Port() const { return port_; }
    /// "http://127.0.0.1:<port>" (or https).
    std::string BaseUrl() const;
    /// Every request answered so far.
    std::vector<SeenRequest> Requests() const;
    /// Waits (bounded) until count stalled connections were closed by the client; false on give-up.
    bool WaitForClientClosures(int count);
    /// Waits (bounded) until count TLS handshakes failed; false on give-up.
    bool WaitForFailedHandshakes(int count);

private:
    struct Connection;
    void AcceptLoop();
    void Serve(int fd);
    bool WaitFor(const std::atomic<int>& counter, int count);

    Handler handler_;
    SSL_CTX* tls_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::set<int> openFds_;
    std::vector<SeenRequest> requests_;
    std::atomic<int> clientClosures_{0};
    std::atomic<int> failedHandshakes_{0};
    bool stopping_ = false;
};

/// A throwaway certificate authority and the server certificates it signs, made with the openssl
/// command line inside dir.
class TestCertificates {
public:
    /// dir must exist; every file goes inside it.
    explicit TestCertificates(std::string dir) : dir_(std::move(dir)) {}
    /// Makes CA name (name.pem, name.key); false when openssl failed.
    bool MakeCa(const std::string& name);
    /// Makes server certificate name (name.pem, name.key) signed by CA ca, valid for subjectAltName
    /// san (e.g. "IP:127.0.0.1"); false when openssl failed.
    bool MakeServer(const std::string& name, const std::string& ca, const std::string& san);
    /// dir/name.pem.
    std::string Pem(const std::string& name) const { return dir_ + "/" + name + ".pem"; }
    /// dir/name.key.
    std::string Key(const std::string& name) const { return dir_ + "/" + name + ".key"; }

private:
    std::string dir_;
};

}  // namespace echo::testing
