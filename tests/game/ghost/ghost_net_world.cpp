/*
 * Builds the JSON texts that the ghost tests store as record files or serve as answers, filling
 * the game's own message types and serializing them, so the texts follow the format the game
 * reads.
 */
#include "tests/game/ghost/ghost_net_world.h"

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"

namespace echo::game::test {

std::string GhostRecordText(const std::string& level, int samples, const std::string& type) {
    GhostData record;
    record.nick = "Runner";
    record.mapname = record.mapid = level;
    record.flag = "goFlag";
    record.type = type;
    for (int i = 0; i < samples; ++i) {
        GhostPos p;
        // Only the third value changes, by 0.5 a sample: three samples give 0, 0.5 and 1.
        p.SetData(0.0f, 1.0f, 0.5f * static_cast<float>(i), 0.0f, 1.0f);
        record.moves.push_back(p);
    }
    record.len = samples;
    return json::ToJson(record);
}

std::string GhostListText(const std::vector<std::pair<std::string, std::string>>& entries) {
    ResultGetGhosts list;
    list.res = "ok";
    // Ids count from 1 in entry order, so the second entry gets "2" and "nick2".
    int id = 1;
    for (const auto& [mapid, filename] : entries) {
        GhostDoc doc;
        doc._id = doc.id = std::to_string(id++);
        doc.nick = "nick" + doc.id;
        doc.mapname = doc.mapid = mapid;
        doc.type = "success";
        doc.filename = filename;
        list.ghosts.push_back(doc);
    }
    list.nicks = {"spareA", "spareB"};
    return json::ToJson(list);
}

}  // namespace echo::game::test
