#pragma once
// Internal to the HTTP client's web backend: the browser side of one running request. Not for
// other folders.

#include <emscripten/fetch.h>

#include <cstddef>
#include <string>
#include <vector>

namespace echo {

class HttpRequest;

/// One browser fetch with what it must keep alive while it runs, and what its callbacks left.
struct HttpTransfer {
    emscripten_fetch_t* fetch = nullptr;
    HttpRequest* request = nullptr;
    std::string requestBody;          // must stay put while the browser sends it
    std::vector<std::string> header;  // "name", "value", … for the request
    std::vector<const char*> headerPointers;
    std::size_t maxBodyBytes = 0;
    unsigned long timeoutMs = 0;
    bool ended = false;  // a callback reported the end; the client's Poll finishes the request
    bool ok = false;

    HttpTransfer() = default;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    /// Closes the fetch (aborting it when still running); its callbacks then find no transfer.
    ~HttpTransfer() {
        if (fetch) {
            fetch->userData = nullptr;
            emscripten_fetch_close(fetch);
        }
    }
};

}  // namespace echo
