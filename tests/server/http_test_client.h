#pragma once
// A small HTTPS client for the ghostd tests: libcurl with certificate verification through a given
// CA file, one connection kept alive per client, paths sent exactly as given.

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace ghostd::test {

/// One answer as the tests look at it.
struct TestResponse {
    long status = 0;                             // 0 when the exchange failed
    std::string body;                            // as received (not decoded)
    std::map<std::string, std::string> headers;  // lower-case names
    std::string error;                           // curl's error text when status is 0
    long newConnections = 0;                     // connections opened for this exchange

    /// The header's value, "" when absent.
    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

/// A client for one server base address ("https://localhost:PORT").
class TestClient {
public:
    /// from: the local address to connect from (e.g. "127.0.0.7", so that tests can be several
    /// clients); "" lets the system choose.
    TestClient(std::string baseUrl, std::string caFile, std::string from = "");
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    /// GET path; extra headers as "Name: value".
    TestResponse Get(const std::string& path, const std::vector<std::string>& headers = {});
    /// POST body to path with Content-Type application/json unless headers give another.
    TestResponse Post(const std::string& path, const std::string& body, std::vector<std::string> headers = {});
    /// Any method.
    TestResponse Send(const std::string& method, const std::string& path, const std::string* body,
                      const std::vector<std::string>& headers);

private:
    std::string baseUrl_;
    std::string caFile_;
    CURL* curl_;
    std::string from_;
};

/// Sends raw bytes over one TLS connection (verified through caFile) to 127.0.0.1:port and returns
/// everything the server sent until it closed the connection or answered once; "" when the
/// connection or handshake failed.
std::string RawTlsExchange(int port, const std::string& caFile, const std::string& bytes);

/// How SmallWindowTlsExchange ends: reading until the server closes, or with a reset right after
/// the first byte of the answer, the rest unread.
enum class WindowedEnd { ReadAll, HangUpAfterFirstByte };

/// Sends bytes over one TLS connection with a 4 KB receive buffer (so the server's answers back up
/// in its own buffers and its writes must wait), ends its sending side, then reads as end says.
/// Returns what was read; "" when the connection or handshake failed.
std::string SmallWindowTlsExchange(int port, const std::string& caFile, const std::string& bytes, WindowedEnd end);

/// One verified TLS connection to 127.0.0.1:port for tests that send a request piece by piece and
/// watch for the answer meanwhile.
class TlsConnection {
public:
    /// from: the local address to connect from, as for TestClient.
    TlsConnection(int port, const std::string& caFile, const std::string& from = "");
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    /// True when the connection and its handshake succeeded.
    bool Ok() const { return ssl_ != nullptr; }
    /// Sends all of bytes; false when the connection failed.
    bool Send(const std::string& bytes);
    /// Sends bytes as TLS records of which the last withheld bytes stay back, so the server holds a
    /// record it cannot decrypt yet; SendWithheld sends the rest. False when the connection failed.
    bool SendWithholding(const std::string& bytes, size_t withheld);
    bool SendWithheld();
    /// Sends the header of an upload of bodySize bytes asking "Expect: 100-continue"; true once the
    /// server answered 100 Continue, so that it holds the request and waits for the body.
    bool StartUpload(size_t bodySize);
    /// Sends piece over and over, total bytes in all, while reading: returns the answer as soon as
    /// the server has sent one whole (or closed), else what arrived once everything is sent.
    /// What it returns has been taken: the next call returns only what arrives later.
    std::string StreamUntilAnswered(const std::string& piece, size_t total);
    /// Reads until one whole answer (header and Content-Length body) has arrived, the server
    /// closes, or timeoutSeconds pass; takes what it returns, as StreamUntilAnswered does.
    std::string ReadAnswer(double timeoutSeconds = 20);

private:
    // Reads what is there now into answer_; false once the connection ended.
    bool ReadAvailable();
    // Returns answer_ and empties it.
    std::string Take();

    int fd_ = -1;
    ::ssl_st* ssl_ = nullptr;
    ::ssl_ctx_st* ctx_ = nullptr;
    std::string answer_;
    std::string withheld_;
};

/// A TCP socket connected to 127.0.0.1:port from the local address from ("" for any); -1 when it
/// fails.
int ConnectLoopback(int port, const std::string& from = "");

/// True when text holds one whole HTTP answer: its header and as many body bytes as its
/// Content-Length says.
bool AnswerComplete(const std::string& text);

/// Polls condition every few milliseconds until it holds or the (generous) deadline passes;
/// returns whether it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds deadline = std::chrono::seconds(20));

/// The resident memory of process pid in bytes (VmRSS); 0 when it cannot be read.
size_t ResidentBytes(int pid);

}  // namespace ghostd::test
