#pragma once
// Internal to the HTTP client: the libcurl side of one running request. Not for other folders.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace echo {

/// One easy handle with the buffers libcurl writes into while the transfer runs.
struct HttpTransfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;  // must stay put while libcurl sends it
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    long timeoutMs = 0;  // the whole exchange's limit; 0: none
    char errorText[CURL_ERROR_SIZE] = {};

    HttpTransfer() = default;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    /// Frees the easy handle and the header list (the handle must be out of its multi already).
    ~HttpTransfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

}  // namespace echo
