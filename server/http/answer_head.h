#pragma once
// The status line and header lines of an answer, as the transport writes them in front of its
// body: no transport library type here, so they can be checked on their own.

#include <string>

#include "server/http/http_types.h"

namespace ghostd {

/// How the transport closes the answer's header.
struct AnswerHeadOptions {
    bool keepAlive = true;    // false adds "Connection: close"
    bool retryAfter = false;  // a 503 without its own Retry-After gets "Retry-After: 1"
};

/// Appends answer's HTTP/1.1 status line and header lines, ending with Content-Length and the
/// empty line, to out.
void AppendAnswerHead(std::string& out, const HttpResponse& answer, AnswerHeadOptions options);

/// The reason phrase of an HTTP status ("Not Found"); "Unknown" for one the service never sends.
std::string_view ReasonPhrase(int status);

}  // namespace ghostd
