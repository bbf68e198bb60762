/*
 * The constructor binds a listening socket and starts the accept thread, which hands each accepted
 * descriptor to its own worker running Serve. Serve does the optional TLS handshake, parses one
 * request, asks the handler for an answer, records the request and writes the answer back. mutex_
 * guards the open descriptors, the workers, the recorded requests and the stop flag, while two
 * atomic counters feed the Wait methods. The destructor relies on a fixed order: wake blocked
 * threads, join the accept thread, join the workers, then free the TLS context. TestCertificates
 * is separate and shells out to openssl for the PEM files.
 */
#include "tests/platform/net/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "platform/net/http_request.h"

namespace echo::testing {
namespace {

// Strips spaces at both ends and carriage returns at the back, so " 12 \r" becomes "12". A string
// of nothing but spaces becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Returns the raw std::system result, where 0 means the command succeeded. Output is discarded to
// keep test logs readable.
int RunShell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

}  // namespace

// The first match wins when a header is repeated.
std::string SeenRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameHeaderName(key, name)) return value;
    }
    return {};
}

// Plain or TLS reads and writes on one accepted socket.
struct LoopbackHttpServer::Connection {
    // The descriptor is borrowed: the destructor ends the TLS session but leaves closing fd to
    // Serve.
    int fd;
    SSL* ssl = nullptr;
    ~Connection() {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }
    long Read(char* buffer, int size) {
        if (ssl) return SSL_read(ssl, buffer, size);
        return ::recv(fd, buffer, static_cast<size_t>(size), 0);
    }
    bool WriteAll(std::string_view data) {
        while (!data.empty()) {
            // Either call may take just part of the data, so the loop drops what was sent and goes
            // on with the rest. MSG_NOSIGNAL makes send report a closed peer as an error instead
            // of raising SIGPIPE.
            long n = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                         : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::string certFile, std::string keyFile)
    : handler_(std::move(handler)) {
    if (!certFile.empty()) {
        // One context serves all connections; each worker makes its own SSL object from it.
        tls_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(tls_, certFile.c_str());
        SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below. Tests can
    // therefore run side by side without agreeing on ports.
    addr.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket is listening and port_ is set. A client may connect as soon as
    // the constructor returns, since the kernel queues connections until accept runs.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the same lock AcceptLoop takes after accept. A new connection is either
        // already in openFds_ and shut down here, or it sees stopping_ and is closed at once.
        stopping_ = true;
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);  // wakes handlers blocked in a read
    }
    ::shutdown(listenFd_, SHUT_RDWR);  // wakes the blocked accept
    // Joined before the workers are collected, because the accept thread is the one that adds to
    // workers_.
    acceptThread_.join();
    ::close(listenFd_);
    // The threads are moved out so they can be joined without the lock. Serve takes mutex_ before
    // it ends, so joining while holding it would deadlock.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers) t.join();
    if (tls_) SSL_CTX_free(tls_);
}

std::string LoopbackHttpServer::BaseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::AcceptLoop() {
    for (;;) {
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        openFds_.insert(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd) {
    {
        // The inner scope ends before fd is closed, so the Connection destructor can still send
        // the TLS close notice.
        Connection conn{fd};
        bool ready = true;
        if (tls_) {
            conn.ssl = SSL_new(tls_);
            SSL_set_fd(conn.ssl, fd);
            if (SSL_accept(conn.ssl) != 1) {
                // A refused certificate is an expected outcome here. The error queue is cleared,
                // and ssl is set to null so the destructor does not shut down a session that was
                // never established.
                ERR_clear_error();
                SSL_free(conn.ssl);
                conn.ssl = nullptr;
                ready = false;
                ++failedHandshakes_;
                changed_.notify_all();
            }
        }
        SeenRequest seen;
        std::string data;
        char buffer[4096];
        std::size_t headerEnd = std::string::npos;
        // Searches all data read so far, so a blank line split across two reads is still found.
        while (ready && (headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            long n = conn.Read(buffer, sizeof buffer);
            if (n <= 0) {
                ready = false;
                break;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        if (ready) {
            std::size_t lineEnd = data.find("\r\n");
            std::string line = data.substr(0, lineEnd);
            // The target lies between the first and the last space. For "GET /a HTTP/1.1" they are
            // at 3 and 6, so two characters from index 4 give "/a".
            std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
            seen.method = line.substr(0, sp1);
            seen.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            // headerEnd is also where the last header line ends, so after that line pos becomes
            // headerEnd + 2 and the loop stops. Without headers lineEnd equals headerEnd and the
            // loop never starts.
            std::size_t pos = lineEnd + 2;
            while (pos < headerEnd) {
                std::size_t next = data.find("\r\n", pos);
                std::string header = data.substr(pos, next - pos);
                if (auto colon = header.find(':'); colon != std::string::npos) {
                    seen.headers.emplace_back(Trim(header.substr(0, colon)), Trim(header.substr(colon + 1)));
                }
                pos = next + 2;
            }
            std::size_t length = 0;
            if (auto text = seen.Header("Content-Length"); !text.empty()) length = std::stoul(text);
            // The reads above may have taken in part of the body already; the loop below fetches
            // only what Content-Length says is still to come.
            seen.body = data.substr(headerEnd + 4);
            while (ready && seen.body.size() < length) {
                long n = conn.Read(buffer, sizeof buffer);
                if (n <= 0) {
                    ready = false;
                    break;
                }
                seen.body.append(buffer, static_cast<std::size_t>(n));
            }
        }
        if (ready) {
            CannedAnswer answer = handler_(seen);
            {
                // Recorded before the answer is written, so a test that has received its answer
                // finds the request in Requests(). The handler runs outside the lock.
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(seen);
            }
            std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
            for (const auto& [key, value] : answer.headers) head += key + ": " + value + "\r\n";
            if (answer.stall) {
                // Promises far more than a short body delivers, so the client keeps waiting for
                // the rest.
                head += "Content-Length: 1000000\r\n";
            } else if (!answer.withoutLength) {
                head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
            }
            head += "Connection: close\r\n\r\n";
            conn.WriteAll(head);
            conn.WriteAll(answer.body);
            if (answer.stall) {
                // Hold the connection until the client lets go of it.
                while (conn.Read(buffer, sizeof buffer) > 0) {}
                ++clientClosures_;
                changed_.notify_all();
            }
        }
    }
    // The descriptor leaves openFds_ before it is closed, under one lock. Otherwise the destructor
    // could shut down a number the system had already given to something else.
    std::lock_guard<std::mutex> lock(mutex_);
    openFds_.erase(fd);
    ::close(fd);
}

bool LoopbackHttpServer::WaitFor(const std::atomic<int>& counter, int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The result is the condition itself, tested once more at the timeout, so a count reached late
    // still returns true.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return counter.load() >= count; });
}

bool LoopbackHttpServer::WaitForClientClosures(int count) {
    return WaitFor(clientClosures_, count);
}
bool LoopbackHttpServer::WaitForFailedHandshakes(int count) {
    return WaitFor(failedHandshakes_, count);
}

bool TestCertificates::MakeCa(const std::string& name) {
    const std::string cnf = dir_ + "/" + name + ".cnf";
    std::ofstream(cnf) << "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = " << name
                       << " test authority\n[v3_ca]\nbasicConstraints = critical, CA:TRUE\n"
                          "keyUsage = critical, keyCertSign, cRLSign\nsubjectKeyIdentifier = hash\n";
    return RunShell(
               "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
               " -keyout '" +
               Key(name) + "' -out '" + Pem(name) + "' -config '" + cnf + "' -extensions v3_ca") == 0;
}

// Two steps: a new key with a signing request, then a certificate signed by the CA's files.
// MakeCa(ca) must have succeeded first. The extensions go in through a separate file at signing
// time, and the second command is skipped when the first fails.
bool TestCertificates::MakeServer(const std::string& name, const std::string& ca, const std::string& san) {
    const std::string ext = dir_ + "/" + name + ".ext";
    const std::string csr = dir_ + "/" + name + ".csr";
    std::ofstream(ext) << "basicConstraints = CA:FALSE\nextendedKeyUsage = serverAuth\nsubjectAltName = " << san
                       << "\n";
    return RunShell("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + name +
                    "' -keyout '" + Key(name) + "' -out '" + csr + "'") == 0 &&
           RunShell("openssl x509 -req -days 2 -in '" + csr + "' -CA '" + Pem(ca) + "' -CAkey '" + Key(ca) +
                    "' -CAcreateserial -out '" + Pem(name) + "' -extfile '" + ext + "'") == 0;
}

}  // namespace echo::testing
