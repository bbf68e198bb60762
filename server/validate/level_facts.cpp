/*
 * Turns the JSON text of the level facts into a catalog that run checks look levels up in. Loading
 * reads the file and hands its text to the parser, which takes the movement limits first and then
 * each level in turn. Small readers check the type of a value before taking it and report failure
 * as false; the level reader turns that into an error naming the level. One malformed level fails
 * the whole catalog, so callers get a complete one or none.
 */
#include "server/validate/level_facts.h"

#include <fstream>
#include <sstream>

#include "platform/json/value.h"

namespace ghostd {
namespace {

using echo::json::Value;

// Reads a fixed-size list of numbers; false when the value is not one.
bool ReadNumbers(const Value* v, double* out, size_t count) {
    // A null v is a plain failure, so callers can pass on the result of Find for a missing key.
    // The count must match exactly: a point with two or four numbers is refused.
    if (!v || !v->IsArray() || v->Size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!(*v)[i].IsNumber()) return false;
        out[i] = (*v)[i].AsDouble();
    }
    return true;
}

// Reads into a local array first, so p keeps its old value when the list is bad.
bool ReadPoint(const Value* v, Point3& p) {
    double n[3];
    if (!ReadNumbers(v, n, 3)) return false;
    p = {n[0], n[1], n[2]};
    return true;
}

bool ReadBox(const Value* v, Box3& box) {
    return v && v->IsObject() && ReadPoint(v->Find("min"), box.min) && ReadPoint(v->Find("max"), box.max);
}

// Leaves out untouched on failure, so a default set before the call survives.
bool ReadNumber(const Value& object, std::string_view key, double& out) {
    const Value* v = object.Find(key);
    if (!v || !v->IsNumber()) return false;
    out = v->AsDouble();
    return true;
}

// The mapid, version, start, finish and bounds are required. The other parts may be missing and
// then keep their defaults, but a malformed entry in one that is present is an error.
echo::Result<LevelFacts> ReadLevel(const Value& v) {
    LevelFacts level;
    const Value* mapid = v.Find("mapid");
    const Value* version = v.Find("version");
    if (!mapid || !mapid->IsString() || !version || !version->IsString()) {
        return echo::Error{"level facts: a level without a mapid or version"};
    }
    level.mapid = mapid->AsString();
    level.version = version->AsString();
    // From here on errors can name the level, since its mapid is known.
    const std::string where = "level facts of " + level.mapid + ": ";
    if (!ReadPoint(v.Find("start"), level.start)) return echo::Error{where + "no start"};
    if (!ReadBox(v.Find("finish"), level.finish)) return echo::Error{where + "no finish box"};
    if (!ReadBox(v.Find("bounds"), level.bounds)) return echo::Error{where + "no bounds"};
    if (const Value* list = v.Find("checkpoints"); list && list->IsArray()) {
        for (const Value& item : list->Items()) {
            Box3 box;
            // Skipping a bad box would renumber the checkpoints after it, and the run check relies
            // on their order.
            if (!ReadBox(&item, box)) return echo::Error{where + "a bad checkpoint box"};
            level.checkpoints.push_back(box);
        }
    }
    // Written for levels with moving pieces; facts written before them have none.
    if (const Value* boost = v.Find("boost"); boost && boost->IsObject()) {
        // Both numbers are needed once a boost is given. Writing the test as !(x >= 0) also
        // refuses NaN, which x < 0 would let through.
        if (!ReadNumber(*boost, "run", level.boostRun) || !ReadNumber(*boost, "rise", level.boostRise) ||
            !(level.boostRun >= 0) || !(level.boostRise >= 0)) {
            return echo::Error{where + "a bad boost"};
        }
    }
    // Set first, so a missing name or one that is not a string falls back to the mapid.
    level.name = level.mapid;
    if (const Value* name = v.Find("name"); name && name->IsString()) level.name = name->AsString();
    if (const Value* map = v.Find("map"); map && map->IsObject()) {
        const Value* picture = map->Find("picture");
        // A map needs its picture and both corners together; a level without a map keeps an empty
        // picture name.
        if (!picture || !picture->IsString() || !ReadPoint(map->Find("min"), level.mapMin) ||
            !ReadPoint(map->Find("max"), level.mapMax)) {
            return echo::Error{where + "a bad map frame"};
        }
        level.picture = picture->AsString();
    }
    if (const Value* list = v.Find("portals"); list && list->IsArray()) {
        for (const Value& item : list->Items()) {
            PortalFacts portal;
            if (!ReadBox(item.Find("entry"), portal.entry) || !ReadPoint(item.Find("exit"), portal.exit)) {
                return echo::Error{where + "a bad portal"};
            }
            level.portals.push_back(portal);
        }
    }
    // Facts written before hearts were known hold no rescues: heart runs then stay refused.
    if (const Value* list = v.Find("rescues"); list && list->IsArray()) {
        for (const Value& item : list->Items()) {
            RescueFacts rescue;
            if (!ReadPoint(item.Find("at"), rescue.at) || !ReadBox(item.Find("box"), rescue.piece)) {
                return echo::Error{where + "a bad rescue"};
            }
            level.rescues.push_back(rescue);
        }
    }
    return level;
}

}  // namespace

// Edges count as inside. For a box from 0 to 10 with margin 1, an x of -1 or 11 is in and 11.5 is
// out.
bool Box3::Contains(const Point3& p, double margin) const {
    return p.x >= min.x - margin && p.x <= max.x + margin && p.y >= min.y - margin && p.y <= max.y + margin &&
           p.z >= min.z - margin && p.z <= max.z + margin;
}

// The map's transparent comparison takes the string_view without building a string. The pointer
// leads into the catalog, so it is good only while the catalog lives and keeps that entry.
const LevelFacts* LevelCatalog::Find(std::string_view mapid) const {
    auto found = levels.find(mapid);
    return found == levels.end() ? nullptr : &found->second;
}

echo::Result<LevelCatalog> ParseLevelCatalog(std::string_view text) {
    echo::Result<Value> doc = echo::json::Parse(text);
    if (!doc.ok()) return echo::Error{"level facts: " + doc.error().message};
    const Value& root = doc.value();
    if (!root.IsObject()) return echo::Error{"level facts: not a JSON object"};
    LevelCatalog catalog;
    const Value* limits = root.Find("limits");
    if (!limits || !limits->IsObject() || !ReadNumber(*limits, "runSpeed", catalog.limits.runSpeed) ||
        !ReadNumber(*limits, "jumpSpeed", catalog.limits.jumpSpeed) ||
        !ReadNumber(*limits, "maxFallSpeed", catalog.limits.maxFallSpeed)) {
        return echo::Error{"level facts: no movement limits (runSpeed, jumpSpeed, maxFallSpeed)"};
    }
    const Value* levels = root.Find("levels");
    if (!levels || !levels->IsArray()) return echo::Error{"level facts: no list of levels"};
    for (const Value& item : levels->Items()) {
        if (!item.IsObject()) return echo::Error{"level facts: a level is not an object"};
        echo::Result<LevelFacts> level = ReadLevel(item);
        if (!level.ok()) return level.error();
        // Copied before the move below empties the level, because order needs it afterwards.
        const std::string mapid = level.value().mapid;
        // The first of two levels with the same mapid wins: the list a, b, a keeps the first a,
        // and order becomes a, b.
        if (catalog.levels.emplace(mapid, std::move(level.value())).second) catalog.order.push_back(mapid);
    }
    return catalog;
}

// Parse errors get the path in front, so the message names both the file and the problem. The
// catalog comes back const, so its holders can share it without one changing it under another.
echo::Result<std::shared_ptr<const LevelCatalog>> LoadLevelCatalog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return echo::Error{"level facts: cannot read " + path};
    std::ostringstream text;
    text << in.rdbuf();
    echo::Result<LevelCatalog> catalog = ParseLevelCatalog(text.str());
    if (!catalog.ok()) return echo::Error{path + ": " + catalog.error().message};
    return std::shared_ptr<const LevelCatalog>(std::make_shared<LevelCatalog>(std::move(catalog.value())));
}

}  // namespace ghostd
