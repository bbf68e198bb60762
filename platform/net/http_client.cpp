/*
 * Runs HTTP requests without blocking, on one libcurl multi handle driven by the polling thread.
 * Start turns the arguments into an easy handle, sets up certificate trust and adds it to the
 * multi handle; from then on data moves only inside Poll, where libcurl calls the body and header
 * callbacks to fill the request's HttpTransfer. When libcurl reports a transfer done, Poll moves
 * the results into the HttpRequest, frees the transfer and finishes the request. Release ends a
 * request early by the same steps, and the destructor uses it on whatever is still active.
 */
#include "platform/net/http_client.h"

#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <cassert>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/base/log.h"
#include "platform/net/curl_transfer.h"
#include "platform/net/gzip.h"
#include "platform/storage/settings.h"

namespace echo {
namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A peer that hangs up mid-write must fail the write, not end the game with SIGPIPE
        // (libcurl leaves signals alone when told CURLOPT_NOSIGNAL, which threads need).
        struct sigaction current {};
        // Only the default action is replaced, so a SIGPIPE handler the program installed earlier
        // stays in force.
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGPIPE, SIG_IGN);
        }
    });
}

CURLM* Multi(void* multi) {
    return static_cast<CURLM*>(multi);
}

// May run many times for one answer, each call adding a piece. The limit is tested before
// appending, so body never grows past maxBodyBytes: with a limit of 10 and 8 bytes held, a piece
// of 3 is refused and the 8 stay. The flag lets Poll tell this stop from other write errors.
size_t OnBodyData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->maxBodyBytes) {
        t->bodyTooLarge = true;
        return 0;  // anything other than n makes libcurl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

// libcurl passes one complete header line per call, not null-terminated, hence the view with an
// explicit length. The blank line that ends the headers has no colon and is skipped. Repeated
// names stay as separate entries in the order received.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after a 1xx interim answer): only the final answer's headers count.
        t->headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        // Splitting at the first colon keeps later ones in the value: "Host: a:80" gives "Host"
        // and "a:80".
        t->headers.emplace_back(TrimHeaderText(line.substr(0, colon)), TrimHeaderText(line.substr(colon + 1)));
    }
    return n;
}

// libcurl's error text without the milliseconds it took ("... after 3 ms: ..."), so the same
// failure reads the same in every run's log.
std::string StableError(std::string text) {
    const std::string mark = " after ";
    // "Failed to connect after 3 ms: refused" becomes "Failed to connect: refused": the cut runs
    // from the space before "after" to the end of the unit.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        std::size_t end = at + mark.size();
        const std::size_t digits = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // Without digits this is ordinary wording, not a duration, and stays.
        if (end == digits) continue;
        for (const char* unit : {" ms", " milliseconds"}) {
            const std::string_view u(unit);
            if (text.compare(end, u.size(), u) == 0) {
                text.erase(at, end + u.size() - at);
                break;
            }
        }
    }
    return text;
}

// On failure out is left untouched. An empty file counts as read and gives an empty string.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(text).str();
    return true;
}

}  // namespace

// The combined trust bundle (system roots + the "ca_file" setting's file), rebuilt when the
// setting names another file or the file changes.
struct HttpClient::CaCache {
    // Path, modification time and size together identify the file version the blob was built from;
    // -1 in both numbers stands for a file that could not be examined.
    std::string caFile;
    long long caMtime = -1;
    long long caSize = -1;
    bool valid = false;  // blob holds a usable combined bundle
    std::string blob;
    std::string warnedFor;  // the unreadable CA file last logged, to log it once
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)), ca_(std::make_unique<CaCache>()) {
    InitCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) LogError("HTTP client: libcurl could not start; every request will fail");
    // Used from the polling thread only, so the share needs no locks.
    if (CURLSH* share = curl_share_init()) {
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        share_ = share;
    }
    if (options_.systemCaBundle.empty()) {
        // libcurl's own default bundle (the distribution's store), read out so it can be combined.
        if (CURL* probe = curl_easy_init()) {
            char* path = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
                options_.systemCaBundle = path;
            }
            curl_easy_cleanup(probe);
        }
    }
}

// The order matters: transfers leave the multi handle while it still exists, and the share goes
// last because libcurl refuses to free one that easy handles still use. The loop relies on Release
// taking each request out of active_.
HttpClient::~HttpClient() {
    if (Default() == this) SetDefault(nullptr);
    while (!active_.empty()) Release(*active_.back(), "aborted");
    if (multi_) curl_multi_cleanup(Multi(multi_));
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

// Chooses the roots for one transfer: the system bundle alone when no CA file is set or it cannot
// be read, otherwise the combined blob. Peer and host name checks stay on in each case. False
// means only that libcurl did not accept the blob.
bool HttpClient::ApplyTrust(HttpTransfer& t) {
    curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = kCaFileSetting.Get();
    if (caFile.empty()) {
        if (!options_.systemCaBundle.empty()) curl_easy_setopt(t.easy, CURLOPT_CAINFO, options_.systemCaBundle.c_str());
        return true;
    }
    // A CA blob replaces libcurl's CA file, so the blob carries the system roots and our CA
    // together.
    struct stat st {};
    // The file is examined for each new request, so a replaced CA file takes effect without a
    // restart.
    const bool exists = ::stat(caFile.c_str(), &st) == 0;
    const long long mtime =
        exists ? static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec : -1;
    const long long size = exists ? static_cast<long long>(st.st_size) : -1;
    // The key is stored before reading, so a failed read is remembered too and the file is not
    // reopened until its path, time or size changes.
    if (ca_->caFile != caFile || ca_->caMtime != mtime || ca_->caSize != size) {
        ca_->caFile = caFile;
        ca_->caMtime = mtime;
        ca_->caSize = size;
        ca_->valid = false;
        ca_->blob.clear();
        std::string extra;
        if (ReadWholeFile(caFile, extra)) {
            std::string system;
            if (!options_.systemCaBundle.empty() && !ReadWholeFile(options_.systemCaBundle, system)) {
                LogWarning("HTTP client: cannot read the system CA bundle " + options_.systemCaBundle);
            }
            ca_->blob = std::move(system);
            // Keeps the last line of the system bundle and the first line of the added file apart
            // when the former has no final newline.
            ca_->blob += "\n";
            ca_->blob += extra;
            ca_->valid = true;
            // A later failure of the same file is logged again.
            ca_->warnedFor.clear();
        }
    }
    if (!ca_->valid) {
        if (ca_->warnedFor != caFile) {
            LogError("HTTP client: cannot read the CA file " + caFile + "; trusting the system store only");
            ca_->warnedFor = caFile;
        }
        if (!options_.systemCaBundle.empty()) curl_easy_setopt(t.easy, CURLOPT_CAINFO, options_.systemCaBundle.c_str());
        return true;
    }
    curl_blob blob{};
    blob.data = ca_->blob.data();
    blob.len = ca_->blob.size();
    // libcurl takes its own copy, so rebuilding the cache cannot disturb transfers already
    // running.
    blob.flags = CURL_BLOB_COPY;
    return curl_easy_setopt(t.easy, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
}

// The result is never null: a request that cannot start comes back already finished with its
// error, so callers handle one kind of outcome.
HttpRequestPtr HttpClient::Start(std::string method, std::string url, std::string body, std::string contentType,
                                 const HttpRequestOptions& options) {
    HttpRequestPtr request(new HttpRequest(this, std::move(method), std::move(url)));
    // Moves the request out, so each use has to return at once. The local transfer, if made, is
    // freed on that return.
    auto fail = [&](const std::string& error) {
        request->transfer_.reset();
        request->Finish(false, 0, error);
        return std::move(request);
    };
    if (!multi_) return fail("the HTTP client could not start");
    auto t = std::make_unique<HttpTransfer>();
    t->easy = curl_easy_init();
    if (!t->easy) return fail("could not create a transfer");
    t->maxBodyBytes = options.maxBodyBytes > 0 ? options.maxBodyBytes : options_.maxBodyBytes;
    const bool gzip = options.gzipBody && request->method_ == "POST";
    if (gzip) {
        auto packed = GzipCompress(body);
        if (!packed) return fail(packed.error().message);
        t->requestBody = std::move(*packed);
    } else {
        t->requestBody = std::move(body);
    }
    // Counts the body as sent, after compression, without headers.
    request->bytesSent_ = t->requestBody.size();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request->url_.c_str());
    // Poll gets from a finished easy handle back to its request through this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, request.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (share_) curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // X25519 first: its key share is 32 bytes each way against 97 for P-384, whatever order the
    // machine's OpenSSL settings give. AES-128-GCM with SHA-256 first: 16 bytes less in each
    // Finished and ticket than SHA-384. All of them are forward-secret AEAD suites.
    curl_easy_setopt(e, CURLOPT_SSL_EC_CURVES, "X25519:P-256:P-384:P-521");
    curl_easy_setopt(e, CURLOPT_TLS13_CIPHERS,
                     "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_256_GCM_SHA384");
    // A redirect is handed to the caller as the answer, with its 3xx status and no error text.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    if (options.timeoutSeconds > 0.0) {
        // libcurl reads 0 as no limit, so tiny values are raised to 1 ms: 0.0004 s gives 1, 2.5 s
        // gives 2500.
        t->timeoutMs = static_cast<long>(std::max(1.0, options.timeoutSeconds * 1000.0));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t->timeoutMs);
    }
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Stops early when the server announces too large a size; OnBodyData catches answers that
    // announce none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBodyData);
    // The raw pointer stays valid when t is moved into the request below, since only ownership
    // moves, not the object.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // No "Expect: 100-continue" round trip before larger bodies.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    if (request->method_ == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl does not copy these bytes, so they must live in the transfer. The explicit size
        // lets the body contain zero bytes, as gzip data does.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
        if (!contentType.empty()) {
            t->headerList = curl_slist_append(t->headerList, ("Content-Type: " + contentType).c_str());
        }
        if (gzip) t->headerList = curl_slist_append(t->headerList, "Content-Encoding: gzip");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    if (!ApplyTrust(*t)) return fail("could not set up certificate checks");
    if (curl_multi_add_handle(Multi(multi_), e) != CURLM_OK) return fail("could not start the transfer");
    // Handed over only once the multi handle has accepted it, so a request with a transfer_ is one
    // that Release can remove from there.
    request->transfer_ = std::move(t);
    active_.push_back(request.get());
    return request;
}

// The easy handle must leave the multi handle before reset frees it. Finish comes last, when the
// client no longer holds the request.
void HttpClient::Release(HttpRequest& request, std::string error) {
    if (request.transfer_) {
        curl_multi_remove_handle(Multi(multi_), request.transfer_->easy);
        request.transfer_.reset();
    }
    Forget(request);
    request.Finish(false, 0, std::move(error));
}

void HttpClient::Poll() {
    if (!multi_ || active_.empty()) return;
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpRequest* request = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &request);
        assert(request && request->transfer_);
        HttpTransfer& t = *request->transfer_;
        const CURLcode code = msg->data.result;
        // Stays 0 when no answer arrived, for instance when connecting failed.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        std::string error;
        if (code != CURLE_OK) {
            // Tested first because a stop by OnBodyData reaches this point as a plain write error,
            // which would hide the real cause.
            if (t.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                error = "answer body larger than " + std::to_string(t.maxBodyBytes) + " bytes";
            } else if (code == CURLE_OPERATION_TIMEDOUT && t.timeoutMs > 0) {
                error = "timed out: no whole answer within " + std::to_string(t.timeoutMs) + " ms";
            } else if (t.errorText[0] != '\0') {
                error = StableError(t.errorText);
            } else {
                error = curl_easy_strerror(code);
            }
        } else if (status >= 400) {
            error = "HTTP " + std::to_string(status);
        }
        // A body cut short by a failure is dropped, while headers already received are kept below.
        if (code == CURLE_OK) request->body_ = std::move(t.body);
        curl_off_t received = 0;
        if (curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK)
            request->bytesReceived_ = static_cast<std::size_t>(received);
        request->headers_ = std::move(t.headers);
        curl_multi_remove_handle(Multi(multi_), t.easy);
        request->transfer_.reset();  // msg points into the handle's state: not used past here
        Forget(*request);
        // The first argument tells whether the exchange completed, not whether the server agreed:
        // a 404 finishes with true, 404 and "HTTP 404".
        request->Finish(code == CURLE_OK, static_cast<int>(status), std::move(error));
    }
}

// Sleeps until a socket is ready or the time is up, but completes no request; Poll has to follow.
// With nothing active it returns at once instead of waiting.
void HttpClient::WaitForActivity(int maxMilliseconds) {
    if (!multi_ || active_.empty()) return;
    curl_multi_poll(Multi(multi_), nullptr, 0, maxMilliseconds, nullptr);
}

}  // namespace echo
