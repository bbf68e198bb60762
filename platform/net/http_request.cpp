/*
 * Holds the end of a request's life and the header text helpers. Completion, failure and abort all
 * end in Finish, which drops the client pointer and sets done_, so a later Abort or the destructor
 * finds nothing left to stop.
 */
#include "platform/net/http_request.h"

#include <cctype>

#ifdef __EMSCRIPTEN__
#include "platform/net/fetch_transfer.h"
#else
#include "platform/net/curl_transfer.h"
#endif
#include "platform/net/http_client.h"

namespace echo {

HttpRequest::HttpRequest(HttpClient* client, std::string method, std::string url)
    : client_(client), method_(std::move(method)), url_(std::move(url)) {}

HttpRequest::~HttpRequest() {
    // Release still writes to this object through Finish, which works because members outlive the
    // destructor's body.
    if (!done_ && client_) client_->Release(*this, "aborted");
}

void HttpRequest::Abort() {
    if (done_) return;
    if (client_) {
        client_->Release(*this, "aborted");
    } else {
        transfer_.reset();
        Finish(false, 0, "aborted");
    }
}

void HttpRequest::Finish(bool transferOk, int status, std::string error) {
    client_ = nullptr;
    transferOk_ = transferOk;
    status_ = status;
    error_ = std::move(error);
    done_ = true;
}

std::string HttpRequest::Header(std::string_view name) const {
    for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
        if (SameHeaderName(it->first, name)) return it->second;
    }
    return {};
}

std::string TrimHeaderText(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    // For " gzip\r" first is 1 and last is 4, so 4 characters are kept.
    return std::string(text.substr(first, last - first + 1));
}

bool SameHeaderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

Until UntilDone(const HttpRequest& request) {
    // Captures by reference, so each check reads the live request.
    return Until([&request] { return request.Done(); });
}

}  // namespace echo
