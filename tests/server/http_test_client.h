#pragma once
// A small HTTPS client for the ghostd tests: libcurl with certificate verification through a given
// CA file, one connection kept alive per client, paths sent exactly as given.

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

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
    TestClient(std::string baseUrl, std::string caFile);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    /// GET path; extra headers as "Name: value".
    TestResponse Get(const std::string& path, const std::vector<std::string>& headers = {});
    /// POST body to path with Content-Type application/json unless headers give another.
    TestResponse Post(const std::string& path, const std::string& body,
                      std::vector<std::string> headers = {});
    /// Any method.
    TestResponse Send(const std::string& method, const std::string& path, const std::string* body,
                      const std::vector<std::string>& headers);

private:
    std::string baseUrl_;
    std::string caFile_;
    CURL* curl_;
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
std::string SmallWindowTlsExchange(int port, const std::string& caFile, const std::string& bytes,
                                   WindowedEnd end);

}  // namespace ghostd::test
