#pragma once
// One HTTP exchange started by HttpClient. Main thread only.
//
// A routine starts a request, waits without blocking the frame, then reads the answer:
//
//   Routine FetchList(HttpClient& http, std::string url) {
//       HttpRequestPtr req = http.Get(url);
//       co_await UntilDone(*req);      // or: co_await Until([&] { return req->Done(); });
//       if (!req->Succeeded()) { LogError(req->Error()); co_return; }
//       Use(req->Body());
//   }                                  // req is released here, also when the routine ends early
//
// The handle owns the exchange: destroying it (a routine stopped with its object, a scene change)
// aborts a transfer still in flight and frees its connection.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/schedule/routine.h"

namespace echo {

class HttpClient;
struct HttpTransfer;

/// The state and answer of one exchange; made by HttpClient::Get/Post, owned by an HttpRequestPtr.
class HttpRequest {
public:
    /// Aborts the transfer if it is still running (see Abort).
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    /// The address as given.
    const std::string& Url() const { return url_; }
    /// "GET" or "POST".
    const std::string& Method() const { return method_; }

    /// True once the exchange ended: answered, failed or aborted. Set by the client's Poll.
    bool Done() const { return done_; }
    /// The HTTP status of the answer; 0 while running or when no answer arrived.
    int Status() const { return status_; }
    /// True when done, the connection and transfer went fine and the status is below 400.
    bool Succeeded() const { return done_ && transferOk_ && status_ < 400; }
    /// The answer's body (decoded when it came gzip- or deflate-compressed); empty until done.
    std::string_view Body() const { return body_; }
    /// The body as bytes.
    std::span<const std::uint8_t> BodyBytes() const {
        return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
    }
    /// The answer header named name (case-insensitive; the last one when repeated), or empty.
    std::string Header(std::string_view name) const;
    /// Bytes of request body put on the wire (after compression).
    std::size_t BytesSent() const { return bytesSent_; }
    /// Bytes of answer body that came over the wire (before decompression); set when done.
    std::size_t BytesReceived() const { return bytesReceived_; }
    /// Why the exchange failed: the transfer's error text, "HTTP <status>" for a status of 400 or
    /// above, or "aborted"; empty while running and on success.
    std::string Error() const { return error_; }

    /// Ends a running exchange at once: the transfer stops, its connection is freed, and the
    /// request becomes done with the error "aborted". Does nothing once done.
    void Abort();

private:
    friend class HttpClient;
    HttpRequest(HttpClient* client, std::string method, std::string url);
    // Publishes the end of the exchange; the transfer is already freed.
    void Finish(bool transferOk, int status, std::string error);

    HttpClient* client_;                      // null once done (or when the client closed first)
    std::unique_ptr<HttpTransfer> transfer_;  // the backend's side: libcurl's or the browser's
    std::string method_;
    std::string url_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string error_;
    int status_ = 0;
    std::size_t bytesSent_ = 0;
    std::size_t bytesReceived_ = 0;
    bool transferOk_ = false;
    bool done_ = false;
};

/// The owning handle of one request.
using HttpRequestPtr = std::unique_ptr<HttpRequest>;

/// A header name or value without the blanks and line ends around it (servers and the browser's
/// header unpacking leave " value\r" behind).
std::string TrimHeaderText(std::string_view text);

/// True when two header names are the same but for ASCII letter case.
bool SameHeaderName(std::string_view a, std::string_view b);

/// Awaitable for routines: resumes in the first frame phase where request is done. request must
/// outlive the wait (keep its HttpRequestPtr in the routine).
Until UntilDone(const HttpRequest& request);

}  // namespace echo
