#pragma once
// The one declaration of every route: its method, path (or path prefix), handler, whether it may
// wait for the database, and the name its counters and access-log lines carry. The service finds
// a request's route here; nothing else names a path.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/http_types.h"

namespace ghostd {

class GhostService;

/// Where a route's answer may wait for the database.
enum class StoreUse {
    None,   // answered from memory, on the calling event loop
    Reads,  // may read the database: answered on a store thread (unless `inMemory` says otherwise)
    Writes  // stores something: `commit` answers once the store has committed (or failed)
};

/// One route of the service.
struct RouteSpec {
    using Handler = HttpResponse (GhostService::*)(const HttpRequest&, std::string_view rest);
    using Commit = void (GhostService::*)(HttpRequest, size_t metric, HttpReply);
    using InMemory = bool (GhostService::*)(const HttpRequest&, std::string_view rest);
    using Refusal = HttpResponse (GhostService::*)(const HttpRequest&);

    std::string_view method;    // "GET", "POST"
    std::string_view path;      // the whole path, or its beginning when prefix is set
    bool prefix = false;        // a path ending in "/" and not a prefix also matches without the "/"
    Handler handler = nullptr;  // answers on the calling thread; rest is the path after a prefix
    StoreUse store = StoreUse::None;
    std::string_view metric;      // the route label in /metrics and the access log
    InMemory inMemory = nullptr;  // Reads: true when this request needs no database after all
    Commit commit = nullptr;      // Writes: checks, stores and answers through the reply
    Refusal refusal = nullptr;    // words the transport's refusals (e.g. 413); null: a JSON error
};

/// What a request's path and method found in a route table.
struct RouteMatch {
    const RouteSpec* route = nullptr;  // null: no route has this path (404)
    std::string_view rest;             // the path after the route's prefix
    std::string allow;                 // when route's method is not the request's: the methods allowed (405)
    /// True when the route was found and takes the request's method.
    bool MethodAllowed() const { return route && allow.empty(); }
};

/// Finds the route for method and path (the target without its query); the first match wins.
RouteMatch MatchRoute(std::span<const RouteSpec> routes, std::string_view method, std::string_view path);

/// The metric names of routes, in table order.
std::vector<std::string_view> MetricNames(std::span<const RouteSpec> routes);

/// The path of a request target: everything before "?" or "#".
std::string_view PathOf(std::string_view target);

}  // namespace ghostd
