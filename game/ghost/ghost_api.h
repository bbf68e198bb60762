#pragma once
// The ghost service client: a component on the same object as the recorder or the spawner. Each
// exchange is a routine that starts its request, waits without blocking the frame and reports
// through a callback: the decoded answer and no error, or no answer and the error text. It keeps
// no connection state; only the last ghost list stays.

#include <functional>
#include <string>
#include <string_view>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/storage/settings.h"

namespace echo {
class HttpClient;
struct HttpRequestOptions;
}  // namespace echo

namespace echo::game {

class GhostApi : public Component {
    ECHO_COMPONENT(GhostApi)

public:
    /// Full address of the ghost list (the same for every level).
    static const Setting<std::string> Url_GetGhosts;
    /// Scheme and host of the upload and random-ghost addresses, no trailing slash.
    static const Setting<std::string> urlWebApiBase;
    /// Seconds one exchange may take as a whole, so a hung service frees its caller.
    static const Setting<double> request_timeout_s;
    /// When true, an upload that fails for a network reason or a 5xx answer waits in the outbox
    /// and is sent again later; when false, an upload is tried once.
    static const Setting<bool> upload_retry;

    /// Called with the list (null after a failure) and the body text or the error text.
    using GhostsCallback = std::function<void(const ResultGetGhosts*, const std::string&)>;
    /// Called with the upload answer (null after a failure) and the error text ("" on success).
    using UploadCallback = std::function<void(const ResultGhostUpload*, const std::string&)>;

    /// The last ghost list received.
    ResultGetGhosts resGhosts;
    /// The version of the level being played (its geometry hash); sent with each upload.
    std::string levelVersion;

    /// Fetches the ghost list from Url_GetGhosts; with a mapid, that level's ghosts of its version
    /// only (LevelListUrl).
    Routine GetGhostsRoutine(std::string mapid, GhostsCallback callback);
    /// Ghosts a level's list asks for: as many as the spawner races at most (max_count - 1),
    /// so that each may differ.
    static constexpr int kLevelListLimit = 8;
    /// base with "?mapid=<mapid>&limit=<limit>[&level_version=<v>]" (or "&" when base has a query
    /// already); base itself for an empty mapid.
    static std::string LevelListUrl(const std::string& base, const std::string& mapid, int limit,
                                    const std::string& levelVersion);
    /// Uploads record with the text of its record file at path, gzip-compressed, named runId (a
    /// fresh id when empty); callback may be empty. With upload_retry on, a network failure or a
    /// 5xx answer keeps the upload in the outbox.
    Routine SendRecordingRoutine(GhostData record, std::string path, UploadCallback callback, std::string runId = {});
    /// Called with the answer's HTTP status (0 when none came) and its body.
    using AnswerCallback = std::function<void(int, const std::string&)>;
    /// GETs urlWebApiBase + path (a path and query the caller made safe) and reports the answer.
    Routine GetServiceRoutine(std::string path, AnswerCallback callback);
    /// Sends the outbox's uploads, oldest first: each one the service takes or refuses (4xx, with
    /// a log line) leaves the outbox; a network failure or a 5xx answer stops until the next try.
    /// Does nothing while another resend runs.
    Routine ResendOutboxRoutine();

    /// The options every ghost exchange is sent with (the time-out of request_timeout_s).
    static HttpRequestOptions RequestOptions();
    /// The client the app set up, or null with one error line naming what for.
    static HttpClient* Client(std::string_view what);
    /// Characters of a server's text that reach a log line.
    static constexpr std::size_t kLogExcerptChars = 200;
    /// body for a log line: its first kLogExcerptChars characters (with its size when cut), control
    /// characters escaped ("\\n", "\\x1b").
    static std::string LogExcerpt(std::string_view body);
    /// The installed build's version text.
    static std::string VersionText();
};

}  // namespace echo::game
