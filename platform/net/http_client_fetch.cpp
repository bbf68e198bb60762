// The HTTP client's web backend: the same requests through the browser's fetch. The browser
// checks certificates itself (against the device's trust store), decodes compressed answers and
// applies the page's cross-origin rules; addresses of another origin need CORS answers. The
// callbacks run between frames on the main thread; Poll finishes what they reported.
#include <algorithm>
#include <cstring>

#include "platform/base/log.h"
#include "platform/net/fetch_transfer.h"
#include "platform/net/gzip.h"
#include "platform/net/http_client.h"

namespace echo {
namespace {

void OnFetchEnd(emscripten_fetch_t* fetch, bool ok) {
    auto* t = static_cast<HttpTransfer*>(fetch->userData);
    if (!t) return;  // aborted meanwhile
    t->ended = true;
    t->ok = ok;
}
void OnFetchSuccess(emscripten_fetch_t* fetch) {
    OnFetchEnd(fetch, true);
}
void OnFetchError(emscripten_fetch_t* fetch) {
    OnFetchEnd(fetch, fetch->status != 0);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::vector<std::pair<std::string, std::string>> AnswerHeaders(emscripten_fetch_t* fetch) {
    std::vector<std::pair<std::string, std::string>> headers;
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return headers;
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    char** unpacked = emscripten_fetch_unpack_response_headers(text.c_str());
    if (!unpacked) return headers;
    // Emscripten's unpacking keeps the blank after the colon and the line end in each value.
    for (char** p = unpacked; p[0] && p[1]; p += 2) headers.emplace_back(TrimHeaderText(p[0]), TrimHeaderText(p[1]));
    emscripten_fetch_free_unpacked_response_headers(unpacked);
    return headers;
}

}  // namespace

// The browser keeps the trust store; nothing to cache here.
struct HttpClient::CaCache {};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)), ca_(std::make_unique<CaCache>()) {}

HttpClient::~HttpClient() {
    if (Default() == this) SetDefault(nullptr);
    while (!active_.empty()) Release(*active_.back(), "aborted");
}

bool HttpClient::ApplyTrust(HttpTransfer& transfer) {
    (void)transfer;
    return true;
}

HttpRequestPtr HttpClient::Start(std::string method, std::string url, std::string body, std::string contentType,
                                 const HttpRequestOptions& options) {
    HttpRequestPtr request(new HttpRequest(this, std::move(method), std::move(url)));
    auto fail = [&](const std::string& error) {
        request->transfer_.reset();
        request->Finish(false, 0, error);
        return std::move(request);
    };
    // The page's own origin ("/ghosts/…") or an http(s) address; nothing else leaves the page.
    if (!StartsWith(request->url_, "http://") && !StartsWith(request->url_, "https://") &&
        !StartsWith(request->url_, "/"))
        return fail("only http and https addresses are allowed");
    auto t = std::make_unique<HttpTransfer>();
    t->request = request.get();
    t->maxBodyBytes = options.maxBodyBytes > 0 ? options.maxBodyBytes : options_.maxBodyBytes;
    const bool gzip = options.gzipBody && request->method_ == "POST";
    if (gzip) {
        auto packed = GzipCompress(body);
        if (!packed) return fail(packed.error().message);
        t->requestBody = std::move(*packed);
    } else {
        t->requestBody = std::move(body);
    }
    request->bytesSent_ = t->requestBody.size();
    if (request->method_ == "POST" && !contentType.empty())
        t->header.insert(t->header.end(), {"Content-Type", contentType});
    if (gzip) t->header.insert(t->header.end(), {"Content-Encoding", "gzip"});
    for (const std::string& part : t->header) t->headerPointers.push_back(part.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request->method_.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &OnFetchSuccess;
    attr.onerror = &OnFetchError;
    attr.userData = t.get();
    attr.requestHeaders = t->headerPointers.data();
    if (options.timeoutSeconds > 0.0) {
        t->timeoutMs = static_cast<unsigned long>(std::max(1.0, options.timeoutSeconds * 1000.0));
        attr.timeoutMSecs = t->timeoutMs;
    }
    if (request->method_ == "POST") {
        attr.requestData = t->requestBody.data();
        attr.requestDataSize = t->requestBody.size();
    }
    t->fetch = emscripten_fetch(&attr, request->url_.c_str());
    if (!t->fetch) return fail("could not start the transfer");
    request->transfer_ = std::move(t);
    active_.push_back(request.get());
    return request;
}

void HttpClient::Release(HttpRequest& request, std::string error) {
    request.transfer_.reset();
    Forget(request);
    request.Finish(false, 0, std::move(error));
}

void HttpClient::Poll() {
    // Finished requests leave active_ as they complete: walk a copy.
    const std::vector<HttpRequest*> running = active_;
    for (HttpRequest* request : running) {
        HttpTransfer& t = *request->transfer_;
        if (!t.ended) continue;
        emscripten_fetch_t* fetch = t.fetch;
        const int status = fetch->status;
        std::string error;
        bool ok = t.ok;
        if (!ok) {
            error = t.timeoutMs > 0 && status == 0 ? "could not reach the service (no answer, or timed out after " +
                                                         std::to_string(t.timeoutMs) + " ms)"
                                                   : "could not reach the service";
        } else if (fetch->numBytes > t.maxBodyBytes) {
            ok = false;
            error = "answer body larger than " + std::to_string(t.maxBodyBytes) + " bytes";
        } else if (status >= 400) {
            error = "HTTP " + std::to_string(status);
        }
        if (ok) request->body_.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        request->bytesReceived_ = static_cast<std::size_t>(fetch->numBytes);
        request->headers_ = AnswerHeaders(fetch);
        request->transfer_.reset();
        Forget(*request);
        request->Finish(ok, ok ? status : 0, std::move(error));
    }
}

void HttpClient::WaitForActivity(int maxMilliseconds) {
    // A page cannot block: the browser delivers answers between frames.
    (void)maxMilliseconds;
}

}  // namespace echo
