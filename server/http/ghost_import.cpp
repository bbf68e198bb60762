/*
 * Turns a folder of record files into stored ghosts: the names are listed and sorted first, then
 * each file is read, validated, stamped as a seed ghost and inserted. A file that fails at
 * reading, validation or insertion is logged, counted and passed over, so one bad file does not
 * end the run. A ghost that only fails the run check is stored all the same, marked unverified.
 */
#include "server/http/ghost_import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/log.h"
#include "server/validate/run_check.h"

namespace ghostd {
namespace {

// A file name as a run id: [A-Za-z0-9_-] only, bounded.
std::string SafeRunName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
        // Each character gives one character, so the length holds until the cut at 40: "my
        // run.json" becomes "my_run_json".
        out += ok ? c : '_';
    }
    return out.substr(0, 40);
}

}  // namespace

echo::Result<ImportReport> ImportRecordFiles(GhostStore& store, const std::string& dir, const std::string& version,
                                             const UploadLimits& limits, const LevelCatalog* levels) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    }
    if (ec) return echo::Error{"import: cannot list " + dir + ": " + ec.message()};
    // A directory is listed in no fixed order; sorting makes the insertion order the same for
    // every import of the same files.
    std::sort(files.begin(), files.end());
    ImportReport report;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) {
            echo::LogWarning("import: cannot read " + path.string());
            ++report.rejected;
            continue;
        }
        UploadVerdict verdict = ValidateRecordFile(text.str(), version, limits);
        if (!verdict.ok) {
            echo::LogWarning("import: " + path.filename().string() + " skipped: " + verdict.rejection.message);
            ++report.rejected;
            continue;
        }
        verdict.ghost.clientIp.clear();
        PrepareSeedGhost(verdict.ghost, verdict.record, path.filename().string(), levels);
        if (!verdict.ghost.verified) {
            echo::LogWarning("import: " + path.filename().string() + " is unverified: " + verdict.ghost.reason);
        }
        echo::Result<GhostMeta> stored = store.Insert(std::move(verdict.ghost));
        if (!stored.ok()) {
            echo::LogError("import: " + path.filename().string() + " not stored: " + stored.error().message);
            ++report.rejected;
            continue;
        }
        ++report.imported;
    }
    echo::LogInfo("import: " + std::to_string(report.imported) + " ghosts stored, " + std::to_string(report.rejected) +
                  " files skipped from " + dir);
    return report;
}

void PrepareSeedGhost(NewGhost& ghost, const echo::game::GhostData& record, const std::string& name,
                      const LevelCatalog* levels) {
    const LevelFacts* level = levels ? levels->Find(ghost.mapid) : nullptr;
    // Without level facts the ghost leaves here unverified, before its level version, player hash
    // and run id are set; the reason tells a missing catalog from a mapid the catalog lacks.
    if (!level) {
        ghost.verified = false;
        ghost.reason = levels ? "unknown_level" : "no_level_facts";
        return;
    }
    ghost.levelVersion = level->version;
    ghost.playerHash = PlayerHash("seed:" + name);
    // Built from the level version and file name alone, so importing a file again for the same
    // version gives the same id: version "3" and "run 1.json" give "seed-3-run_1_json".
    ghost.runId = "seed-" + level->version + "-" + SafeRunName(name);
    ApplyVerdict(CheckRun(ghost, record, *levels), ghost);
}

}  // namespace ghostd
