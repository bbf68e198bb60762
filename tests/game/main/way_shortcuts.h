#pragma once
// The way of a level is what its own finish run stands on, in the order it stands there, with the
// metres the run has covered on the ground plane by then (standing and waiting add none), its side
// trips taken out. A jump skips ahead along the way when it lands on a piece two or more places on
// from the piece it left without passing over the pieces between (flying over a stepping stone or
// running across a corner piece is still the way), in fewer metres than the way takes.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <queue>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "tests/game/main/reach_graph.h"

namespace echo::game {

/// One physics step of the way's run: the metres covered so far, where on the ground plane, and
/// the piece stood on (-1 in the air).
struct WayStep {
    double along = 0;
    glm::vec2 at{0};
    int piece = -1;
};

/// A jump that skips ahead along the way.
struct Shortcut {
    int from = -1;     // the piece taken off from
    int to = -1;       // the piece of the way landed on
    double saved = 0;  // metres fewer than the way covers before it stands there
};

/// The way's spine: the run's steps with every loop taken out (a side trip that comes back to the
/// piece it left, for a star or a key, is no part of the way on). Each step's metres lose those of
/// the loops closed before it. place[k]: piece k's place along the spine once every loop is closed
/// (a side trip's piece: the place of the piece it came back to; -1 for a piece never stood on);
/// arrival[k]: the metres when the way first stands on a spine piece (infinity for the others).
struct WaySpine {
    std::vector<WayStep> steps;
    std::vector<int> order;  // the spine's pieces in their order
    std::vector<int> place;
    std::vector<double> arrival;
    bool OnSpine(int k) const { return place[k] >= 0 && order[place[k]] == k; }
};

/// The spine of way over pieces pieces.
inline WaySpine SpineOf(const std::vector<WayStep>& way, size_t pieces) {
    WaySpine spine{
        way, {}, std::vector<int>(pieces, -1), std::vector<double>(pieces, std::numeric_limits<double>::infinity())};
    struct Visit {
        int piece;
        double arrived, left;  // metres (loops so far taken out) on arriving and when last on it
    };
    std::vector<Visit> stack;
    std::vector<int> home(pieces, -1);  // the piece a side trip came back to
    double erased = 0;
    for (WayStep& step : spine.steps) {
        step.along -= erased;
        if (step.piece < 0) continue;
        auto back = std::find_if(stack.begin(), stack.end(), [&](const Visit& v) { return v.piece == step.piece; });
        if (back == stack.end()) {
            stack.push_back({step.piece, step.along, step.along});
        } else if (back + 1 != stack.end()) {
            // Back on a piece the way stood on: the metres since it was left were a side trip.
            const double loop = step.along - back->left;
            erased += loop, step.along -= loop;
            for (auto trip = back + 1; trip != stack.end(); ++trip) home[trip->piece] = back->piece;
            stack.erase(back + 1, stack.end());
        }
        stack.back().left = step.along;
    }
    for (const Visit& v : stack) {
        spine.place[v.piece] = static_cast<int>(spine.order.size());
        spine.order.push_back(v.piece);
        spine.arrival[v.piece] = v.arrived;
    }
    for (size_t k = 0; k < pieces; ++k) {
        int at = static_cast<int>(k);
        for (size_t hops = 0; at >= 0 && !spine.OnSpine(at) && hops < pieces; ++hops) at = home[at];
        if (at >= 0 && spine.OnSpine(at)) spine.place[k] = spine.place[at];
    }
    return spine;
}

/// The point of a piece nearest to point.
inline glm::vec2 NearestOn(const Piece& p, glm::vec2 point) {
    return {std::clamp(point.x, p.x0, p.x1), std::clamp(point.y, p.z0, p.z1)};
}

/// True when the segment from a to b passes over the piece.
inline bool PassesOver(const Piece& p, glm::vec2 a, glm::vec2 b) {
    float t0 = 0, t1 = 1;
    const glm::vec2 d = b - a;
    auto keep = [&](float den, float num) {  // the part with den * t <= num
        if (den == 0) return num >= 0;
        if (den > 0) t1 = std::min(t1, num / den);
        if (den < 0) t0 = std::max(t0, num / den);
        return t0 <= t1;
    };
    return keep(-d.x, a.x - p.x0) && keep(d.x, p.x1 - a.x) && keep(-d.y, a.y - p.z0) && keep(d.y, p.z1 - a.y);
}

/// For each piece of the spine, the skip ahead onto it that saves the most metres: taking off from
/// any step of the run, going straight to the piece (a jump the reach graph allows) or through a
/// portal, or on through pieces the run never stands on. saved: the spine's metres less the skip's
/// (-infinity where nothing skips onto it).
inline std::vector<Shortcut> SkipsAhead(const ReachGraph& graph, const std::vector<WayStep>& run) {
    const std::vector<Piece>& pieces = graph.Pieces();
    const size_t n = pieces.size();
    const WaySpine spine = SpineOf(run, n);
    const double none = std::numeric_limits<double>::infinity();
    std::vector<bool> stoodOn(n, false);
    for (const WayStep& step : spine.steps)
        if (step.piece >= 0) stoodOn[step.piece] = true;
    std::vector<std::vector<int>> next(n);
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (a != b && graph.Jumps(pieces[a], pieces[b])) next[a].push_back(static_cast<int>(b));

    std::vector<Shortcut> best(n);
    for (size_t k = 0; k < n; ++k) best[k] = {-1, static_cast<int>(k), none};
    struct Reached {
        double metres;
        int from, place;  // the run's piece the runner left, and its place
        glm::vec2 at;     // where the runner came onto the piece
    };
    std::vector<Reached> off(n, {none, -1, -1, {0, 0}});  // soonest on pieces the run never stands on
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> todo;
    auto land = [&](int from, int place, int to, double metres, glm::vec2 a, bool portal) {
        // Off a portal the runner stands at the exit (its landing's middle, near enough).
        const glm::vec2 b = portal ? glm::vec2((pieces[to].x0 + pieces[to].x1) / 2, (pieces[to].z0 + pieces[to].z1) / 2)
                                   : NearestOn(pieces[to], a);
        if (!stoodOn[to]) {
            if (metres < off[to].metres) off[to] = {metres, from, place, b}, todo.emplace(metres, to);
            return;
        }
        if (!spine.OnSpine(to) || spine.place[to] < place + 2 || metres >= best[to].saved) return;
        for (int k = place + 1; k < spine.place[to] && !portal; ++k)
            if (PassesOver(pieces[spine.order[k]], a, b)) return;
        best[to] = {from, to, metres};
    };
    for (const WayStep& step : spine.steps) {
        if (step.piece < 0 || spine.place[step.piece] < 0) continue;
        const int place = spine.place[step.piece];
        for (int b : next[step.piece])
            land(step.piece, place, b, step.along + DistanceTo(pieces[b], step.at), step.at, false);
        for (const auto& [pad, exit] : graph.Portals())
            if (pad == step.piece) land(step.piece, place, exit, step.along, step.at, true);
    }
    while (!todo.empty()) {
        auto [metres, a] = todo.top();
        todo.pop();
        if (metres > off[a].metres) continue;
        // On from where the runner came onto it, straight to the next piece.
        const Reached from = off[a];
        for (int b : next[a]) land(from.from, from.place, b, metres + DistanceTo(pieces[b], from.at), from.at, false);
        for (const auto& [pad, exit] : graph.Portals())
            if (pad == a) land(from.from, from.place, exit, metres + DistanceTo(pieces[pad], from.at), from.at, true);
    }
    for (size_t k = 0; k < n; ++k) best[k].saved = spine.arrival[k] - best[k].saved;
    return best;
}

/// The way from a run's traced feet positions: a step stands on the highest piece under the feet
/// within 3 cm of them, else it is in the air; a move of more than a metre between two traced
/// positions is a portal's or a heart's and covers no metres.
inline std::vector<WayStep> WayFromTrace(const std::vector<glm::vec3>& trace, const ReachGraph& graph) {
    std::vector<WayStep> way;
    double along = 0;
    for (size_t k = 0; k < trace.size(); ++k) {
        const glm::vec3& at = trace[k];
        if (k > 0) {
            const float step = glm::distance(glm::vec2(at.x, at.z), glm::vec2(trace[k - 1].x, trace[k - 1].z));
            if (step < 1.0f) along += step;
        }
        int piece = graph.PieceUnder(at.x, at.z, at.y + 0.03f);
        if (piece >= 0 && at.y - graph.Pieces()[piece].top > 0.03f) piece = -1;
        way.push_back({along, {at.x, at.z}, piece});
    }
    return way;
}

/// The skips ahead along way that save more than a flat running jump's reach of it, as
/// "from -> to skips N m of the way", except onto pieces named "Shortcut..." (the level means
/// them to be reached early) and onto moving platforms (they stand there only at some times).
inline std::vector<std::string> UnmarkedShortcuts(const ReachGraph& graph, const JumpLimits& limits,
                                                  const std::vector<WayStep>& way) {
    std::vector<std::string> found;
    const std::vector<Piece>& pieces = graph.Pieces();
    for (const Shortcut& s : SkipsAhead(graph, way)) {
        const Piece& landing = pieces[s.to];
        if (s.from < 0 || !(s.saved > limits.Reach(0)) || landing.moves || landing.name.rfind("Shortcut", 0) == 0)
            continue;
        char metres[32];
        std::snprintf(metres, sizeof metres, "%.1f", s.saved);
        found.push_back(pieces[s.from].name + " -> " + landing.name + " skips " + metres + " m of the way");
    }
    return found;
}

}  // namespace echo::game
