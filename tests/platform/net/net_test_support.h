#pragma once
// Shared waits for the HTTP client tests.

#include <string>

#include "platform/net/http_client.h"

namespace echo::testing {

/// Polls client until request is done, sleeping on the sockets between polls; bounded so a
/// broken client fails the test instead of hanging it. True when the request finished.
inline bool AwaitRequest(HttpClient& client, const HttpRequest& request) {
    for (int i = 0; i < 2000 && !request.Done(); ++i) {
        client.Poll();
        if (!request.Done()) client.WaitForActivity(20);
    }
    return request.Done();
}

/// Polls client until done() holds; bounded as AwaitRequest.
template <class Pred>
bool PollUntil(HttpClient& client, Pred done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        client.Poll();
        if (!done()) client.WaitForActivity(20);
    }
    return done();
}

}  // namespace echo::testing
