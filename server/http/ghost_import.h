#pragma once
// Seeding a store from ghost record files (as the game writes them), through the upload check.

#include <string>

#include "platform/base/result.h"
#include "server/store/ghost_store.h"
#include "server/validate/upload_validator.h"

namespace ghostd {

/// What an import did.
struct ImportReport {
    int imported = 0;
    int rejected = 0;  // files that failed the upload check or could not be read or stored
};

/// Stores every "*.json" file directly in dir (in name order) that passes the upload check; the
/// level comes from each record's own mapid. Fails only when dir cannot be listed.
echo::Result<ImportReport> ImportRecordFiles(GhostStore& store, const std::string& dir, const std::string& version,
                                             const UploadLimits& limits = {});

}  // namespace ghostd
