#pragma once
// What ghostd knows of each level to check a run: where it starts, the finish trigger, the
// checkpoints in course order, the portals, the course's bounds and the level's version, plus the
// player's movement limits. The level tools write these facts from the scene files
// (level_facts.json); ghostd only reads them.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace ghostd {

/// A point in world units.
struct Point3 {
    double x = 0, y = 0, z = 0;
};

/// An axis-aligned box in world units.
struct Box3 {
    Point3 min, max;
    /// True when p lies inside the box grown by margin on every side.
    bool Contains(const Point3& p, double margin = 0) const;
};

/// A portal: the trigger the player walks into and the point it sends them to.
struct PortalFacts {
    Box3 entry;
    Point3 exit;
};

/// Where a heart puts the player back after standing on a piece: 1.5 above the piece's origin.
struct RescueFacts {
    Point3 at;
    Box3 piece;  // the piece the player stood on
};

/// One level's facts.
struct LevelFacts {
    std::string mapid;
    std::string version;  // the level's geometry hash, as the game computes it
    Point3 start;
    Box3 finish;
    std::vector<Box3> checkpoints;  // in course order
    std::vector<PortalFacts> portals;
    std::vector<RescueFacts> rescues;  // every untagged solid piece a heart can put the player above
    Box3 bounds;                       // every collider of the course
    double boostRun = 0;               // m/s the level's moving pieces add to the running speed (carried, knocked)
    double boostRise = 0;              // fastest upward m/s the pieces give (a bounce pad, a jump off a rising lift)
    std::string name;                  // as players see it ("Level 1"); the mapid when the list names none
    std::string picture;               // the map picture's file name ("level1.png"); "" when it has none
    Point3 mapMin, mapMax;             // the world rectangle (x, z) the picture shows, north up
};

/// The player's movement settings, in units per second.
struct MoveLimits {
    double runSpeed = 0;      // the walker's movement speed
    double jumpSpeed = 0;     // upward speed of a jump
    double maxFallSpeed = 0;  // downward speed cap
};

/// Every level's facts with the movement limits they were written with.
struct LevelCatalog {
    MoveLimits limits;
    std::map<std::string, LevelFacts, std::less<>> levels;  // by mapid
    std::vector<std::string> order;                         // mapids in the file's (the level list's) order
    /// The facts of a level, or nullptr.
    const LevelFacts* Find(std::string_view mapid) const;
};

/// Reads a level facts file's text; an error naming what is missing or malformed.
echo::Result<LevelCatalog> ParseLevelCatalog(std::string_view text);
/// Reads the level facts file at path.
echo::Result<std::shared_ptr<const LevelCatalog>> LoadLevelCatalog(const std::string& path);

}  // namespace ghostd
