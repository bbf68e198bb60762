#pragma once
// Uploads that could not be delivered, kept as files under ghost_records/outbox/ until the service
// takes them: one file per upload holding the whole request body, named so that names sort oldest
// first. The folder holds at most kMaxFiles files and kMaxBytes bytes; the oldest go first.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace echo::game {

class UploadOutbox {
public:
    /// Most files the outbox keeps.
    static constexpr std::size_t kMaxFiles = 20;
    /// Most bytes the outbox keeps, all files together.
    static constexpr std::uintmax_t kMaxBytes = 5u * 1024u * 1024u;

    /// The outbox under dataPath (no trailing separator): dataPath + "/ghost_records/outbox/".
    explicit UploadOutbox(std::string_view dataPath);

    /// The outbox folder, with its trailing separator.
    const std::string& Folder() const { return folder_; }
    /// Keeps body (an upload request body) for runId (32 hex digits) under a name after every
    /// kept one, written atomically; then drops the oldest files past the bounds, each with a log
    /// line. A body of the same run already kept is replaced.
    Result<void> Add(std::string_view runId, std::string_view body);
    /// Full paths of the kept uploads, oldest first.
    std::vector<std::string> Files() const;
    /// Removes one kept upload (a path from Files()).
    void Remove(const std::string& path) const;

    /// A fresh run id: 32 lower-case hex digits from the system's random source.
    static std::string NewRunId();
    /// True for 32 lower-case hex digits.
    static bool IsRunId(std::string_view text);

private:
    void Trim() const;

    std::string folder_;
};

}  // namespace echo::game
