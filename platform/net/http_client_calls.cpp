// The HTTP client's members that are the same in the native and the web backend.
#include <algorithm>

#include "platform/net/http_client.h"

namespace echo {
namespace {

// Both request kinds go through the backend's Start, and the per-frame Tick only forwards to the
// backend's Poll. The default client is a bare pointer shared by the whole process, so whoever
// sets it must keep that client alive or clear it.
HttpClient* gDefaultClient = nullptr;

}  // namespace

HttpClient* HttpClient::Default() {
    return gDefaultClient;
}

void HttpClient::SetDefault(HttpClient* client) {
    gDefaultClient = client;
}

HttpRequestPtr HttpClient::Get(std::string url, const HttpRequestOptions& options) {
    return Start("GET", std::move(url), {}, {}, options);
}

HttpRequestPtr HttpClient::Post(std::string url, std::string body, std::string contentType,
                                const HttpRequestOptions& options) {
    return Start("POST", std::move(url), std::move(body), std::move(contentType), options);
}

// Matches by address; a request that is not listed changes nothing.
void HttpClient::Forget(HttpRequest& request) {
    auto it = std::find(active_.begin(), active_.end(), &request);
    if (it != active_.end()) active_.erase(it);
}

void HttpClient::Tick(World& world, double frameSeconds) {
    (void)world;
    (void)frameSeconds;
    Poll();
}

}  // namespace echo
