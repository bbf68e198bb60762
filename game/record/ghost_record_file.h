#pragma once
// The player's own latest run per level, kept as one JSON file under the persistent data folder.

#include <string>
#include <string_view>

#include "game/record/ghost_data.h"
#include "platform/base/result.h"

namespace echo::game {

/// Path, read and write of record files: dataPath + "/ghost_records/" + mapid + ".json".
class GhostRecordFile {
public:
    /// dataPath + "/ghost_records/" (dataPath has no trailing separator).
    static std::string FolderFor(std::string_view dataPath);
    /// dataPath + "/ghost_records/" + mapid + ".json"; an Error when mapid is empty or holds
    /// '/', '\\', "..", or a NUL byte, which would put the file outside the folder.
    static Result<std::string> PathFor(std::string_view dataPath, std::string_view mapid);
    /// True when mapid can name a record file (see PathFor).
    static bool IsSafeMapId(std::string_view mapid);
    /// Creates the record folder (and its parents) when missing.
    static Result<void> EnsureFolder(std::string_view dataPath);

    /// The whole file as text, exactly as stored.
    static Result<std::string> ReadText(const std::string& path);
    /// Replaces the file with text (UTF-8, no byte-order mark) atomically: a temporary file in
    /// the same folder is written, flushed and renamed over it; the folder is created if missing.
    static Result<void> WriteText(const std::string& path, std::string_view text);

    /// Reads and parses a record file (a leading byte-order mark is tolerated).
    static Result<GhostData> Read(const std::string& path);
    /// Writes record as one compact JSON line through WriteText.
    static Result<void> Write(const std::string& path, const GhostData& record);
};

}  // namespace echo::game
