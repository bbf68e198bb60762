#pragma once
// The plain request and answer values that pass between the HTTPS transport and the routes; no
// transport library type appears here, so route code and tests compile without it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/model/new_ghost.h"

namespace ghostd {

/// One HTTP request as the routes see it.
struct HttpRequest {
    std::string method;           // "GET", "POST", ...
    std::string target;           // the request target exactly as sent, e.g. "/ghost/12.json?x=1"
    std::string acceptEncoding;   // the Accept-Encoding header, "" when absent
    std::string contentType;      // the Content-Type header, "" when absent
    std::string contentEncoding;  // the Content-Encoding header, "" when absent
    bool hasContentType = false;
    std::string body;
    std::string clientIp;  // the peer address of the connection
    /// Set by the transport when it refused the request before the routes (e.g. 413, 400); the
    /// routes then only answer it as an error, with rejectReason as the text.
    int rejectStatus = 0;
    std::string rejectReason;
    /// Set by the transport: an upload handed to the store takes it along (see CommitGate).
    CommitGate commitGate;
};

/// One HTTP answer; the body is shared so that cached answers are never copied per request.
struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string contentEncoding;  // "gzip" or ""
    bool varyAcceptEncoding = false;
    std::vector<std::pair<std::string, std::string>> headers;  // further headers (e.g. Allow, Retry-After)
    std::shared_ptr<const std::string> body;
    /// The connection closes with no answer at all: nothing true can be said (the upload's commit
    /// was sent and its outcome never came), and the client is to send it again.
    bool hangUp = false;

    /// Sets the body from a text value.
    void SetBody(std::string text) { body = std::make_shared<const std::string>(std::move(text)); }
    /// The body size in bytes (0 when unset).
    size_t BodySize() const { return body ? body->size() : 0; }
};

/// Hands the answer to a request back to the transport; call it exactly once, from any thread.
using HttpReply = std::function<void(HttpResponse)>;

}  // namespace ghostd
