#pragma once
// Downloaded ghost files, kept for good in the persistent data folder's "cache" folder under the
// last segment of their address's path. A cached name is never downloaded again; every use
// refreshes the file's modification time. The existence test, the write and the time refresh run
// on background workers, each polled once per frame.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schedule/routine.h"

namespace echo::game {

/// The ghost file cache and its fetch.
class GhostFileCache {
public:
    /// Longest ghost file taken from the service, in bytes (a 36,000-sample record is ~2 MB).
    static constexpr std::size_t kMaxFileBytes = std::size_t{8} * 1024 * 1024;

    /// The persistent data folder joined with "cache".
    static std::string Folder();
    /// The last segment of url's path (query and fragment excluded), percent-escapes decoded; no
    /// value when it cannot name a file inside the cache folder (empty, ".", "..", or holding
    /// '/', '\\' or NUL once decoded, or a broken escape).
    static std::optional<std::string> NameFromUrl(std::string_view url);

    /// Fetches url through the cache and calls callback with the local path; on any failure (an
    /// unusable name, a failed download or write) it logs and ends without calling back.
    static Routine GetFileRoutine(std::string url, std::function<void(const std::string&)> callback);
    /// Fetches in one exchange every file of names (under the address base) not cached yet, at
    /// most kMaxPackedFiles of them: a service that knows it sends them packed together; one that
    /// does not sends the first alone, which is cached as GetFileRoutine would. A file left out is
    /// fetched by GetFileRoutine when it is used.
    static Routine GetFilesRoutine(std::string base, std::vector<std::string> names);
};

}  // namespace echo::game
