#pragma once
// Seeding a store from ghost record files (as the game writes them), through the upload check.

#include <string>

#include "platform/base/result.h"
#include "server/store/ghost_store.h"
#include "server/validate/level_facts.h"
#include "server/validate/upload_validator.h"

namespace ghostd {

/// What an import did.
struct ImportReport {
    int imported = 0;
    int rejected = 0;  // files that failed the upload check or could not be read or stored
};

/// Stores every "*.json" file directly in dir (in name order) that passes the upload check; the
/// level comes from each record's own mapid. With levels, each ghost is of its level's current
/// version and is checked as an upload is (a seed ghost that checks out is on the board, as a
/// player of its own named after its file). Fails only when dir cannot be listed.
echo::Result<ImportReport> ImportRecordFiles(GhostStore& store, const std::string& dir, const std::string& version,
                                             const UploadLimits& limits = {}, const LevelCatalog* levels = nullptr);

/// Marks a seed ghost of record file `name` (its text read as record) with its level's version and checks it against
/// levels.
void PrepareSeedGhost(NewGhost& ghost, const echo::game::GhostData& record, const std::string& name,
                      const LevelCatalog* levels);

}  // namespace ghostd
