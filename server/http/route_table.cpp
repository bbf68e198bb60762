/*
 * Matches a request against a table of routes by a scan in table order, path first and method
 * second, so that a known path with the wrong method can be told from an unknown path. The match
 * points into the caller's table and path, so both must outlive it.
 */
#include "server/http/route_table.h"

namespace ghostd {
namespace {

// The rest of path after the route's path, or nothing when it is not this route's.
bool PathMatches(const RouteSpec& route, std::string_view path, std::string_view& rest) {
    if (route.prefix) {
        if (!path.starts_with(route.path)) return false;
        rest = path.substr(route.path.size());
        return true;
    }
    rest = {};
    if (path == route.path) return true;
    // Lets "/play" match a route "/play/". The size check keeps the route "/" from matching an
    // empty path.
    return route.path.size() > 1 && route.path.ends_with('/') && path == route.path.substr(0, route.path.size() - 1);
}

}  // namespace

RouteMatch MatchRoute(std::span<const RouteSpec> routes, std::string_view method, std::string_view path) {
    RouteMatch found;
    for (const RouteSpec& route : routes) {
        std::string_view rest;
        if (!PathMatches(route, path, rest)) continue;
        // Returns a fresh match, dropping methods gathered from earlier rows, because
        // MethodAllowed needs allow to be empty.
        if (route.method == method) return {&route, rest, {}};
        if (!found.route) {
            found.route = &route;
            found.rest = rest;
        }
        // Two GET rows for one path list GET once; GET and POST rows give "GET, POST".
        if (found.allow.find(route.method) == std::string::npos) {
            if (!found.allow.empty()) found.allow += ", ";
            found.allow += route.method;
        }
    }
    return found;
}

std::vector<std::string_view> MetricNames(std::span<const RouteSpec> routes) {
    std::vector<std::string_view> names;
    for (const RouteSpec& route : routes) names.push_back(route.metric);
    return names;
}

std::string_view PathOf(std::string_view target) {
    const size_t end = target.find_first_of("?#");
    return end == std::string_view::npos ? target : target.substr(0, end);
}

}  // namespace ghostd
