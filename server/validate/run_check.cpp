#include "server/validate/run_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "game/record/ghost_data.h"
#include "platform/json/record.h"

namespace ghostd {
namespace {

// The recorder samples on a 0.1 s clock that ticks at frame boundaries, so one pair of samples may
// span up to half a step more, and positions are stored truncated to millimetres.
constexpr double kSampleSeconds = 0.1;
constexpr double kPairSeconds = 0.15;
constexpr double kSpeedSlack = 1.25;
constexpr double kQuantum = 0.1;
// A run's time comes from the level timer, its samples from the recorder's clock: they agree to a
// few frames and a few per cent (a slow device's capped frames).
constexpr double kTimeSlackMs = 400;
constexpr double kTimeSlackShare = 0.05;
// Where a jump may land: around a portal exit, a reached checkpoint pad or the start.
constexpr double kLandingReach = 3.0;
constexpr double kStartReach = 1.0;
// How far off a piece's top a sample standing on it may lie.
constexpr double kStandMargin = 0.5, kStandAbove = 2.5;
// Courses end where their colliders end, but a falling or swimming player may leave them.
constexpr double kBoundsSide = 30.0, kBoundsBelow = 200.0;

Point3 At(const echo::game::GhostPos& p) {
    return {p.x / 1000.0, p.y / 1000.0, p.z / 1000.0};
}

double Horizontal(const Point3& a, const Point3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool Near(const Point3& a, const Point3& b, double reach) {
    return Horizontal(a, b) <= reach && std::abs(a.y - b.y) <= reach;
}

bool InBounds(const Box3& b, const Point3& p) {
    return p.x >= b.min.x - kBoundsSide && p.x <= b.max.x + kBoundsSide && p.z >= b.min.z - kBoundsSide &&
           p.z <= b.max.z + kBoundsSide && p.y >= b.min.y - kBoundsBelow && p.y <= b.max.y + kBoundsSide;
}

RunVerdict Fail(std::string reason, std::string detail) {
    return {false, std::move(reason), std::move(detail)};
}

std::string SampleText(size_t i, const Point3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "sample %zu at (%.2f, %.2f, %.2f)", i, p.x, p.y, p.z);
    return text;
}

// Walks the path: speed between samples, the allowed jumps, bounds and checkpoint order.
class PathCheck {
public:
    PathCheck(const LevelFacts& level, const MoveLimits& limits) : level_(level) {
        const double step = kPairSeconds * kSpeedSlack;
        // A level's moving pieces carry, knock and throw the player faster than it runs and jumps.
        run_ = (limits.runSpeed + level.boostRun) * step + kQuantum;
        up_ = std::max(limits.jumpSpeed, level.boostRise) * step + kQuantum;
        down_ = limits.maxFallSpeed * step + kQuantum;
        reached_.assign(level.checkpoints.size(), false);
    }

    std::optional<RunVerdict> Walk(const std::vector<echo::game::GhostPos>& moves) {
        Point3 anchor = At(moves[0]);
        size_t anchorIndex = 0;
        for (size_t i = 0; i < moves.size(); ++i) {
            const Point3 p = At(moves[i]);
            if (!InBounds(level_.bounds, p)) return Fail("out_of_bounds", SampleText(i, p) + " is off the course");
            if (i > 0) {
                // Samples repeated by a stalled frame are caught up by the next move: measure from
                // the last sample that moved, over the steps since it.
                const double steps = static_cast<double>(i - anchorIndex);
                const double across = Horizontal(anchor, p), rise = p.y - anchor.y;
                const bool fast = across > run_ * steps || rise > up_ * steps || -rise > down_ * steps;
                if (!fast) length_ += std::hypot(across, rise);
                if (fast && !AllowedJump(moves, i)) {
                    char text[96];
                    std::snprintf(text, sizeof text, " after %.2f m across and %.2f m up in %.0f steps", across, rise,
                                  steps);
                    return Fail("too_fast", SampleText(i, p) + text);
                }
            }
            if (i == 0 || At(moves[i - 1]).x != p.x || At(moves[i - 1]).y != p.y || At(moves[i - 1]).z != p.z) {
                anchor = p;
                anchorIndex = i;
            }
            if (auto bad = NoteCheckpoints(i, p)) return bad;
        }
        return std::nullopt;
    }

    /// Metres walked, jumped and fallen between samples, teleports left out.
    double Length() const { return length_; }

private:
    bool AllowedJump(const std::vector<echo::game::GhostPos>& moves, size_t i) const {
        const Point3 from = At(moves[i - 1]), to = At(moves[i]);
        for (const PortalFacts& portal : level_.portals) {
            if (portal.entry.Contains(from, run_ + 1.0) && Near(to, portal.exit, kLandingReach)) return true;
        }
        if (Near(to, level_.start, kStartReach)) return true;  // a retry puts the player back at the start
        for (size_t k = 0; k < level_.checkpoints.size(); ++k) {
            if (reached_[k] && level_.checkpoints[k].Contains(to, kLandingReach)) return true;  // continue after death
        }
        return HeartRescue(moves, i);
    }

    // A heart puts the player back 1.5 above the origin of the last untagged piece it stood on,
    // wherever on the piece that was and however near the fall: the landing must be such a point
    // (give or take one step of falling or running since) of a piece the path has stood on.
    bool HeartRescue(const std::vector<echo::game::GhostPos>& moves, size_t i) const {
        const Point3 to = At(moves[i]);
        for (const RescueFacts& rescue : level_.rescues) {
            if (Horizontal(to, rescue.at) > run_ || to.y - rescue.at.y > up_ || rescue.at.y - to.y > down_) continue;
            for (size_t k = 0; k + 1 < i; ++k) {
                if (StoodOn(rescue.piece, At(moves[k]))) return true;
            }
        }
        return false;
    }

    // On top of the piece: within its outline and a little above it (the body's origin sits on its feet).
    static bool StoodOn(const Box3& piece, const Point3& p) {
        return p.x >= piece.min.x - kStandMargin && p.x <= piece.max.x + kStandMargin &&
               p.z >= piece.min.z - kStandMargin && p.z <= piece.max.z + kStandMargin &&
               p.y >= piece.max.y - kStandMargin && p.y <= piece.max.y + kStandAbove;
    }

    std::optional<RunVerdict> NoteCheckpoints(size_t i, const Point3& p) {
        for (size_t k = 0; k < level_.checkpoints.size(); ++k) {
            if (reached_[k] || !level_.checkpoints[k].Contains(p, 1.0)) continue;
            for (size_t before = 0; before < k; ++before) {
                if (!reached_[before]) {
                    return Fail("checkpoint_order", SampleText(i, p) + " reaches checkpoint " + std::to_string(k + 1) +
                                                        " before checkpoint " + std::to_string(before + 1));
                }
            }
            reached_[k] = true;
        }
        return std::nullopt;
    }

    const LevelFacts& level_;
    double run_ = 0, up_ = 0, down_ = 0;  // the farthest one sample step may go
    std::vector<bool> reached_;
    double length_ = 0;
};

}  // namespace

RunVerdict CheckRun(const NewGhost& ghost, const echo::game::GhostData& record, const LevelCatalog& catalog) {
    const LevelFacts* level = catalog.Find(ghost.mapid);
    if (!level) return Fail("unknown_level", "no facts for level " + ghost.mapid);
    if (ghost.levelVersion.empty()) return Fail("no_level_version", "the upload names no level version");
    if (ghost.levelVersion != level->version) {
        return Fail("level_version", "version " + ghost.levelVersion + " is not the level's " + level->version);
    }
    const std::vector<echo::game::GhostPos>& moves = record.moves;
    if (moves.empty()) return Fail("no_samples", "the run holds no samples");
    const double expected = static_cast<double>(moves.size()) * kSampleSeconds * 1000.0;
    const double slack = kTimeSlackMs + kTimeSlackShare * expected;
    auto timeLies = [&] {
        return Fail("time_len", "time " + std::to_string(ghost.time) + " ms is short for " +
                                    std::to_string(moves.size()) + " samples taken 0.1 s apart");
    };
    // A time shorter than its samples is a lie in the uploader's favour. A longer one is not:
    // the level clock runs on while the death panel waits for a continue and nothing is sampled.
    if (ghost.time < expected - slack) return timeLies();
    const Point3 first = At(moves.front());
    const double startReach = catalog.limits.runSpeed * kPairSeconds * kSpeedSlack * 2 + 1.0;
    if (!Near(first, level->start, startReach)) return Fail("not_at_start", SampleText(0, first) + " is not the start");
    PathCheck path(*level, catalog.limits);
    if (auto bad = path.Walk(moves)) return std::move(*bad);
    RunVerdict verdict{true, "", ""};
    verdict.reachMetres = static_cast<int32_t>(std::min(path.Length(), 1e6));
    if (ghost.type == "fail") {
        verdict.hasDeath = true;
        verdict.death = At(moves.back());
    }

    if (ghost.type == "success") {
        const Point3 last = At(moves.back());
        const double reach = catalog.limits.runSpeed * kPairSeconds * kSpeedSlack * 2 + 0.5;
        if (!level->finish.Contains(last, reach)) {
            return Fail("finish_outside", SampleText(moves.size() - 1, last) + " is outside the finish");
        }
    }
    return verdict;
}

void ApplyVerdict(const RunVerdict& verdict, NewGhost& ghost) {
    ghost.verified = verdict.verified;
    ghost.reason = verdict.reason;
    ghost.reachMetres = verdict.reachMetres;
    ghost.hasDeath = verdict.hasDeath;
    if (verdict.hasDeath) {
        ghost.deathCellX = static_cast<int32_t>(std::floor(verdict.death.x / kDeathCellMetres));
        ghost.deathCellZ = static_cast<int32_t>(std::floor(verdict.death.z / kDeathCellMetres));
    }
}

RunVerdict CheckRun(const NewGhost& ghost, const LevelCatalog& catalog) {
    echo::Result<echo::game::GhostData> record = echo::json::FromJson<echo::game::GhostData>(ghost.ghostText);
    if (!record.ok()) return Fail("no_samples", "the ghost is not a record");
    return CheckRun(ghost, record.value(), catalog);
}

}  // namespace ghostd
