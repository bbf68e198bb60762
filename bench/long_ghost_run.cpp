/*
 * Reads the recorded run from its JSON fixture and lengthens it in memory by repeating its moves.
 */
#include "bench/long_ghost_run.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/json/record.h"

namespace echo::bench {

game::GhostData LongGhostRun() {
    std::ifstream in(ECHO_FIXTURES_DIR "/ghosts/devcourse_run.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<game::GhostData> read = json::FromJson<game::GhostData>(text);
    if (!read.ok()) return {};
    game::GhostData run = read.value();
    // A separate copy, since inserting a vector's own range into itself is undefined behaviour.
    const std::vector<game::GhostPos> once = run.moves;
    for (int k = 1; k < 10; ++k) run.moves.insert(run.moves.end(), once.begin(), once.end());
    // Brings len back in line with moves: 300 recorded moves become 3,000.
    run.len = static_cast<std::int32_t>(run.moves.size());
    return run;
}

}  // namespace echo::bench
