/*
 * Builds the text that stands in front of an answer's body. AppendAnswerHead writes the status
 * line, with the phrase ReasonPhrase finds for the code, then the header lines, and closes with
 * the empty line that ends the head. It appends to the caller's string, so whatever out already
 * holds stays in front, and nothing is kept between calls.
 */
#include "server/http/answer_head.h"

#include "server/http/ascii_case.h"

namespace ghostd {

// The returned view points at a string literal, so it stays valid for the whole run. A code not
// listed keeps its number on the wire: 204 would go out as "HTTP/1.1 204 Unknown".
std::string_view ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return "Unknown";
    }
}

void AppendAnswerHead(std::string& out, const HttpResponse& answer, AnswerHeadOptions options) {
    auto line = [&out](std::string_view name, std::string_view value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    out.append("HTTP/1.1 ").append(std::to_string(answer.status)).append(" ");
    out.append(ReasonPhrase(answer.status)).append("\r\n");
    line("Content-Type", answer.contentType);
    if (!answer.contentEncoding.empty()) line("Content-Encoding", answer.contentEncoding);
    if (answer.varyAcceptEncoding) line("Vary", "Accept-Encoding");
    bool retryAfterSet = false;
    for (const auto& [name, value] : answer.headers) {
        line(name, value);
        retryAfterSet = retryAfterSet || EqualsIgnoreCase(name, "Retry-After");
    }
    // Decided after the loop, once all of the answer's own headers have been seen: a handler that
    // set "retry-after: 30", in whatever letter case, keeps its value and no second line is added.
    if (options.retryAfter && answer.status == 503 && !retryAfterSet) line("Retry-After", "1");
    if (!options.keepAlive) line("Connection", "close");
    // Written for an empty body too, as 0, because on a kept connection the client finds the end
    // of this answer by it.
    line("Content-Length", std::to_string(answer.BodySize()));
    out.append("\r\n");
}

}  // namespace ghostd
