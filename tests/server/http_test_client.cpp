#include "tests/server/http_test_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <algorithm>
#include <cctype>
#include <memory>

namespace ghostd::test {
namespace {

// curl may deliver a body in several chunks, so each one is appended. Returning any number other
// than size * count would make curl abort the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// curl passes one header line per call, without a terminating zero and with its line ending still
// on it. A repeated header name overwrites the earlier value, and the blank line that ends the
// block matches neither branch.
size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    std::string line(data, size * count);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The lambda takes unsigned char because tolower is undefined for negative char values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        (*headers)[name] = value;
    } else if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();  // a new status line (after 100 Continue) starts a new header block
    }
    return size * count;
}

}  // namespace

TestClient::TestClient(std::string baseUrl, std::string caFile, std::string from)
    : baseUrl_(std::move(baseUrl)), caFile_(std::move(caFile)), curl_(curl_easy_init()), from_(std::move(from)) {}

int ConnectLoopback(int port, const std::string& from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Also closes the connection the handle kept alive. Copying is deleted, so the handle is freed
// once.
TestClient::~TestClient() {
    curl_easy_cleanup(curl_);
}

TestResponse TestClient::Get(const std::string& path, const std::vector<std::string>& headers) {
    return Send("GET", path, nullptr, headers);
}

TestResponse TestClient::Post(const std::string& path, const std::string& body, std::vector<std::string> headers) {
    // The match is case-sensitive and starts at the first character, so a caller's own type
    // replaces the default only when written exactly as "Content-Type:".
    const bool hasType = std::any_of(headers.begin(), headers.end(),
                                     [](const std::string& h) { return h.rfind("Content-Type:", 0) == 0; });
    if (!hasType) headers.push_back("Content-Type: application/json");
    return Send("POST", path, &body, headers);
}

TestResponse TestClient::Send(const std::string& method, const std::string& path, const std::string* body,
                              const std::vector<std::string>& headers) {
    TestResponse response;
    CURL* c = curl_;
    curl_easy_reset(c);
    const std::string url = baseUrl_ + path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string interface = "host!" + from_;
    curl_easy_setopt(c, CURLOPT_INTERFACE, from_.empty() ? nullptr : interface.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) {
        response.error = error[0] ? error : curl_easy_strerror(rc);
        response.status = 0;
        return response;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &response.newConnections);
    return response;
}

// Uses blocking calls and never looks at the content, so the read loop ends only when the server
// closes or a read fails. Bytes that leave the connection open make this call wait for the server.
std::string RawTlsExchange(int port, const std::string& caFile, const std::string& bytes) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx || SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) != 1) return "";
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    BIO* bio = BIO_new_ssl_connect(ctx.get());
    if (!bio) return "";
    // Frees the whole chain, the TLS layer and the socket below it, on every return.
    std::unique_ptr<BIO, decltype(&BIO_free_all)> guard(bio, BIO_free_all);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    BIO_set_conn_hostname(bio, host.c_str());
    SSL* ssl = nullptr;
    BIO_get_ssl(bio, &ssl);
    SSL_set_tlsext_host_name(ssl, "localhost");
    // SSL_VERIFY_PEER alone checks the chain only; this adds the check that the certificate is for
    // localhost.
    SSL_set1_host(ssl, "localhost");
    if (BIO_do_connect(bio) <= 0 || BIO_do_handshake(bio) <= 0) return "";
    if (!bytes.empty() && BIO_write(bio, bytes.data(), static_cast<int>(bytes.size())) <= 0) return "";
    std::string out;
    char buffer[4096];
    for (;;) {
        const int n = BIO_read(bio, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

std::string SmallWindowTlsExchange(int port, const std::string& caFile, const std::string& bytes, WindowedEnd end) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!ctx || SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) != 1) return "";
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return "";
    // A small window: the server's answers back up in its own buffers instead of ours.
    const int small = 4096;
    // Set before connect, because the receive window is first announced during the TCP handshake.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
        if (ssl) {
            // SSL_set_fd does not take ownership of the socket. It stays open when ssl goes out of
            // scope, so the linger option can still be set before close.
            SSL_set_fd(ssl.get(), fd);
            SSL_set_tlsext_host_name(ssl.get(), "localhost");
            SSL_set1_host(ssl.get(), "localhost");
            // Our side is done sending at once: the server answers everything, then sees the end.
            // Hanging up later finds it half-closed, so its next write fails with EPIPE.
            if (SSL_connect(ssl.get()) == 1 && SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size())) > 0 &&
                shutdown(fd, SHUT_WR) == 0) {
                char buffer[4096];
                // A limit of 1 makes SSL_read hand over a single byte, so the hang-up case returns
                // exactly one byte once an answer arrives.
                const int want = end == WindowedEnd::HangUpAfterFirstByte ? 1 : sizeof buffer;
                int n = 0;
                while ((n = SSL_read(ssl.get(), buffer, want)) > 0) {
                    out.append(buffer, static_cast<size_t>(n));
                    if (end == WindowedEnd::HangUpAfterFirstByte) break;
                }
            }
        }
    }
    if (end == WindowedEnd::HangUpAfterFirstByte) {
        // No close_notify and unread bytes in the buffer: the kernel answers with a reset.
        const linger reset{1, 0};
        // Linger switched on with a time of zero makes close drop the connection with a reset
        // instead of the normal ending.
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    close(fd);
    return out;
}

TlsConnection::TlsConnection(int port, const std::string& caFile, const std::string& from) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_ || SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1) return;
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    fd_ = ConnectLoopback(port, from);
    if (fd_ < 0) return;
    SSL* ssl = SSL_new(ctx_);
    if (!ssl) return;
    SSL_set_fd(ssl, fd_);
    SSL_set_tlsext_host_name(ssl, "localhost");
    SSL_set1_host(ssl, "localhost");
    if (SSL_connect(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    // From here on nothing blocks: writes wait in poll, so an answer is seen while sending.
    SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ssl_ = ssl;
}

TlsConnection::~TlsConnection() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
}

// Drains everything readable and needs a non-null ssl_. It loops until OpenSSL asks to wait,
// because OpenSSL may hold decrypted bytes that poll on the socket cannot show.
bool TlsConnection::ReadAvailable() {
    char buffer[16384];
    for (;;) {
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        if (n > 0) {
            answer_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        const int error = SSL_get_error(ssl_, n);
        // Follows SSL_get_error, which consults this queue. An entry left behind could make a
        // later call look like a failure.
        ERR_clear_error();
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }
}

namespace {

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. There is no
// wait here, so a full send buffer on a nonblocking socket also returns false.
bool SendRaw(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool TlsConnection::SendWithholding(const std::string& bytes, size_t withheld) {
    if (!ssl_) return false;
    // The records are sealed into memory, then sent on the socket by hand.
    BIO* socketBio = SSL_get_wbio(ssl_);
    // SSL_set0_wbio releases the BIO it replaces. The extra reference keeps the socket BIO alive
    // until it is handed back below.
    BIO_up_ref(socketBio);
    BIO* sealed = BIO_new(BIO_s_mem());
    SSL_set0_wbio(ssl_, sealed);
    const bool written = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    char* data = nullptr;
    const long length = BIO_get_mem_data(sealed, &data);
    // Copied out now, since the memory goes away with its BIO.
    std::string records(data, static_cast<size_t>(std::max(length, 0L)));
    SSL_set0_wbio(ssl_, socketBio);  // frees the memory BIO
    if (!written || records.size() <= withheld) return false;
    // With 130 sealed bytes and withheld at 10, the first 120 go out now and the last 10 wait for
    // SendWithheld.
    withheld_ = records.substr(records.size() - withheld);
    return SendRaw(fd_, records.data(), records.size() - withheld);
}

// Call this before any other send: the server is in the middle of a record, and other bytes would
// be taken as its rest. The stored bytes are dropped even when sending fails.
bool TlsConnection::SendWithheld() {
    const bool sent = SendRaw(fd_, withheld_.data(), withheld_.size());
    withheld_.clear();
    return sent;
}

bool TlsConnection::Send(const std::string& bytes) {
    if (!ssl_) return false;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        const int error = SSL_get_error(ssl_, n);
        ERR_clear_error();
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return false;
        pollfd p{fd_, POLLOUT, 0};
        // The 20 seconds apply to each wait without progress, not to the whole send.
        if (poll(&p, 1, 20000) <= 0) return false;
    }
    return true;
}

// ReadAnswer takes the interim answer out of the buffer, so a later read starts with what follows
// it. Any other answer is consumed too and gives false.
bool TlsConnection::StartUpload(size_t bodySize) {
    return Send(
               "POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
               "Expect: 100-continue\r\nContent-Length: " +
               std::to_string(bodySize) + "\r\n\r\n") &&
           ReadAnswer().rfind("HTTP/1.1 100", 0) == 0;
}

// The piece must not be empty, since offset wraps by its size. With a piece of 10 bytes and a
// total of 25, fully accepted writes are 10, 10 and 5 bytes.
std::string TlsConnection::StreamUntilAnswered(const std::string& piece, size_t total) {
    if (!ssl_) return "";
    size_t sent = 0, offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sent < total && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            // Reading goes before writing, so an early refusal is noticed before more of the body
            // is sent.
            const bool open = ReadAvailable();
            if (!open || AnswerComplete(answer_)) return Take();
        }
        if (!(p.revents & POLLOUT)) continue;
        const size_t size = std::min(piece.size() - offset, total - sent);
        // When OpenSSL asks to wait, sent and offset stay unchanged, so the next pass repeats the
        // same write, as OpenSSL requires.
        const int n = SSL_write(ssl_, piece.data() + offset, static_cast<int>(size));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            offset = (offset + static_cast<size_t>(n)) % piece.size();
            continue;
        }
        const int error = SSL_get_error(ssl_, n);
        ERR_clear_error();
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
            return ReadAnswer(5);  // the server closed its side; what it said may still be here
    }
    // Reached when all is sent or the 60 seconds are over; the answer then gets the default
    // timeout of its own.
    return ReadAnswer();
}

std::string TlsConnection::Take() {
    std::string taken;
    // Swapping with a new string leaves answer_ certainly empty, which a move would not promise.
    taken.swap(answer_);
    return taken;
}

std::string TlsConnection::ReadAnswer(double timeoutSeconds) {
    if (!ssl_) return Take();
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
    while (!AnswerComplete(answer_) && std::chrono::steady_clock::now() < deadline) {
        // Reads before the first poll, because bytes already decrypted would not wake it. On a
        // close or timeout the caller gets the part that arrived.
        if (!ReadAvailable()) break;
        if (AnswerComplete(answer_)) break;
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 200);
    }
    return Take();
}

bool AnswerComplete(const std::string& text) {
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string head = text.substr(0, end);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An interim 100 Continue is whole on its own.
    if (head.rfind("http/1.1 100", 0) == 0) return true;
    const size_t length = head.find("content-length:");
    if (length == std::string::npos) return true;
    // The 15 skips "content-length:" itself; stoul passes over the space and stops at the line
    // end. With the blank line found at 38 and a length of 5, the text is whole from 38 + 4 + 5 =
    // 47 bytes.
    const size_t body = std::stoul(head.substr(length + 15));
    return text.size() >= end + 4 + body;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, so a condition that came true during the final sleep still counts, and a zero
    // deadline still checks once.
    return condition();
}

size_t ResidentBytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this value in kB, so "VmRSS: 2048 kB" becomes 2,097,152. A process that
        // is gone has no such file, and the result is 0.
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace ghostd::test
