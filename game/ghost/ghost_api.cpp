#include "game/ghost/ghost_api.h"

#include "game/ghost/player_key.h"
#include "game/ghost/upload_outbox.h"
#include "game/level/level_version.h"
#include "game/record/ghost_record_file.h"
#include "game/record/upload_pack.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/utf8.h"

#ifndef ECHO_GAME_VERSION
// Used when the build defines no version; VersionText puts it into each upload payload.
#define ECHO_GAME_VERSION "0.0.0"
#endif

namespace echo::game {
namespace {

// Text of nothing but whitespace gives an empty view. For " [] " the first kept index is 1 and the
// last 2, so the length is 2 - 1 + 1 = 2.
std::string_view TrimSpace(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

}  // namespace

// A server's text may be long (a list of every level's ghosts) or hold anything: the log keeps its
// start, on one line, with control characters written as escapes so no text forges a log line.
std::string GhostApi::LogExcerpt(std::string_view body) {
    std::string out;
    std::size_t shown = 0;
    std::size_t pos = 0;
    static const char* const kHex = "0123456789abcdef";
    auto escape = [&out](unsigned char c) { out += std::string("\\x") + kHex[c >> 4] + kHex[c & 0xf]; };
    while (pos < body.size() && shown < kLogExcerptChars) {
        const unsigned char c = static_cast<unsigned char>(body[pos]);
        if (c == '\n') {
            out += "\\n";
            ++pos;
        } else if (c == '\r') {
            out += "\\r";
            ++pos;
        } else if (c < 0x20 || c == 0x7f) {
            escape(c);
            ++pos;
        } else {
            // A whole UTF-8 character at a time, so the cut never splits one; a broken byte and the
            // C1 controls are written as escapes like the others.
            const std::size_t start = pos;
            const char32_t code = Utf8Next(body, pos);
            if ((code == 0xfffd && pos - start == 1) || (code >= 0x80 && code < 0xa0)) {
                for (std::size_t k = start; k < pos; ++k) escape(static_cast<unsigned char>(body[k]));
            } else {
                out.append(body.substr(start, pos - start));
            }
        }
        ++shown;
    }
    if (pos < body.size()) out += "… (" + std::to_string(body.size()) + " bytes)";
    return out;
}

ECHO_REFLECT(GhostApi)

const Setting<std::string> GhostApi::Url_GetGhosts{"Url_GetGhosts", "https://localhost:4001/ghost-api/get_ghosts/"};
const Setting<std::string> GhostApi::urlWebApiBase{"urlWebApiBase", "https://localhost:4001"};
const Setting<double> GhostApi::request_timeout_s{"request_timeout_s", 60.0};
const Setting<bool> GhostApi::upload_retry{"upload_retry", true};

namespace {

// A failure worth trying again: no answer at all (network, time-out) or the service's own fault.
bool IsRetryable(const HttpRequest& req) {
    return req.Status() == 0 || req.Status() >= 500;
}

bool resending = false;

// Clears `resending` however the routine ends, also when its object goes mid-exchange.
struct ResendGuard {
    ResendGuard() { resending = true; }
    ~ResendGuard() { resending = false; }
    ResendGuard(const ResendGuard&) = delete;
    ResendGuard& operator=(const ResendGuard&) = delete;
};

}  // namespace

HttpRequestOptions GhostApi::RequestOptions() {
    HttpRequestOptions options;
    const double timeout = request_timeout_s.Get();
    // A setting of zero or less falls back to the default of 60 seconds.
    options.timeoutSeconds = timeout > 0.0 ? timeout : request_timeout_s.Default();
    return options;
}

HttpClient* GhostApi::Client(std::string_view what) {
    HttpClient* http = HttpClient::Default();
    if (!http) LogError("GhostApi: no HTTP client for " + std::string(what));
    return http;
}

std::string GhostApi::VersionText() {
    return ECHO_GAME_VERSION;
}

std::string GhostApi::LevelListUrl(const std::string& base, const std::string& mapid, int limit,
                                   const std::string& levelVersion) {
    if (mapid.empty()) return base;
    std::string url = base + (base.find('?') == std::string::npos ? "?" : "&");
    url += "mapid=" + mapid + "&limit=" + std::to_string(limit);
    if (!levelVersion.empty()) url += "&level_version=" + levelVersion;
    // Entries with only what the game reads of them; a service that does not know it sends them whole.
    url += "&brief=1";
    return url;
}

Routine GhostApi::GetGhostsRoutine(std::string mapid, GhostsCallback callback) {
    // The level's own ghosts only, of its own version: a few kilobytes instead of every level's
    // list. A service that ignores the query still answers the whole list, which the spawner
    // filters by level as before.
    if (!mapid.empty() && levelVersion.empty()) {
        if (const Scene* level = GetWorld().ActiveScene(); level && level->Name() == mapid) {
            levelVersion = LevelVersion(*level);
        }
    }
    const std::string url = LevelListUrl(Url_GetGhosts.Get(), mapid, kLevelListLimit, levelVersion);
    LogInfo("GhostApi get: " + url);
    HttpClient* http = Client("the ghost list");
    if (!http) {
        if (callback) callback(nullptr, "no HTTP client");
        co_return;
    }
    HttpRequestPtr req = http->Get(url, RequestOptions());
    co_await UntilDone(*req);
    if (!req->Succeeded()) {
        LogError(LogExcerpt(req->Error()));
        if (callback) callback(nullptr, req->Error());
        co_return;
    }
    const std::string body(req->Body());
    auto list = json::FromJson<ResultGetGhosts>(TrimSpace(body));
    if (!list.ok()) {
        // A caller waits for its callback: an unreadable list ends the exchange as a failure.
        const std::string error = "ghost list is not valid JSON: " + list.error().message;
        LogError(LogExcerpt(error));
        if (callback) callback(nullptr, error);
        co_return;
    }
    resGhosts = std::move(*list);
    LogInfo("routineGetGhosts complete! " + url);
    LogInfo(LogExcerpt(body));
    if (callback) callback(&resGhosts, body);
}

Routine GhostApi::SendRecordingRoutine(GhostData record, std::string path, UploadCallback callback, std::string runId) {
    LogWarning("routineSendRecording");
    auto fail = [&callback](const std::string& error) {
        LogError("Upload failed: " + LogExcerpt(error));
        if (callback) callback(nullptr, error);
    };
    // What was written at the end of the run is what is sent, not a new serialisation.
    auto fileText = GhostRecordFile::ReadText(path);
    if (!fileText.ok()) {
        fail(fileText.error().message);
        co_return;
    }
    UploadPayload payload = UploadPayload::From(record, VersionText(), std::move(*fileText));
    payload.run_id = UploadOutbox::IsRunId(runId) ? runId : UploadOutbox::NewRunId();
    payload.player = PlayerKey(PreferencesOf(GetWorld()));
    payload.level_version = levelVersion;
    const std::string body = json::ToJson(payload);
    HttpClient* http = Client("the upload");
    if (!http) {
        fail("no HTTP client");
        co_return;
    }
    HttpRequestOptions options = RequestOptions();
    options.gzipBody = true;
    const std::string url = urlWebApiBase.Get() + "/ghostupload";
    HttpRequestPtr req;
    // The packed form, a few hundred bytes less on the wire, when the record packs; a service that
    // does not know it refuses its type (415) and is sent the JSON.
    if (std::optional<std::string> packed = PackUpload(payload)) {
        req = http->Post(url, std::move(*packed), std::string(kUploadPackType), options);
        co_await UntilDone(*req);
        if (req->Status() == 415) {
            LogInfo("the service takes no packed upload; sent as JSON");
            req.reset();
        }
    }
    if (!req) {
        req = http->Post(url, body, "application/json", options);
        co_await UntilDone(*req);
    }
    if (!req->Succeeded()) {
        if (!IsRetryable(*req)) {
            LogWarning("upload refused (" + req->Error() + "): the run is dropped");
        } else if (upload_retry.Get()) {
            UploadOutbox outbox(AppFolders::Current().PersistentDataPath());
            // The run id stays out of the line: a replayed run logs the same text every time.
            if (auto kept = outbox.Add(payload.run_id, body); kept.ok())
                LogInfo("upload kept in the outbox for a later try (" + std::to_string(outbox.Files().size()) +
                        " waiting)");
            else
                LogError(kept.error().message);
        }
        fail(req->Error());
        co_return;
    }
    LogInfo("ghost upload: " + std::to_string(req->BytesSent()) + " bytes on the wire for " +
            std::to_string(body.size()) + " bytes of payload");
    auto answer = json::FromJson<ResultGhostUpload>(req->Body());
    if (!answer.ok()) {
        fail("upload answer is not valid JSON: " + LogExcerpt(answer.error().message));
        co_return;
    }
    LogInfo("Upload success: " + LogExcerpt(req->Body()));
    if (callback) callback(&*answer, "");
}

Routine GhostApi::GetServiceRoutine(std::string path, AnswerCallback callback) {
    const std::string url = urlWebApiBase.Get() + path;
    HttpClient* http = Client(url);
    if (!http) {
        if (callback) callback(0, "");
        co_return;
    }
    HttpRequestPtr req = http->Get(url, RequestOptions());
    co_await UntilDone(*req);
    if (!req->Succeeded()) LogInfo("GhostApi get " + url + ": " + req->Error());
    if (callback) callback(req->Status(), std::string(req->Body()));
}

Routine GhostApi::ResendOutboxRoutine() {
    if (resending || !upload_retry.Get()) co_return;
    UploadOutbox outbox(AppFolders::Current().PersistentDataPath());
    std::vector<std::string> files = outbox.Files();
    if (files.empty()) co_return;
    HttpClient* http = Client("the outbox");
    if (!http) co_return;
    const ResendGuard guard;
    LogInfo("outbox: sending " + std::to_string(files.size()) + " kept run(s) again");
    std::size_t left = files.size();
    for (const std::string& file : files) {
        auto body = GhostRecordFile::ReadText(file);
        if (!body.ok()) {
            LogWarning("outbox: " + body.error().message + "; dropped");
            outbox.Remove(file);
            --left;
            continue;
        }
        HttpRequestOptions options = RequestOptions();
        options.gzipBody = true;
        HttpRequestPtr req = http->Post(urlWebApiBase.Get() + "/ghostupload", *body, "application/json", options);
        co_await UntilDone(*req);
        if (!req->Succeeded() && IsRetryable(*req)) {
            LogWarning("outbox: the service did not take the kept runs (" + req->Error() + "); " +
                       std::to_string(left) + " wait for the next try");
            break;
        }
        if (req->Succeeded())
            LogInfo("outbox: sent " + file + ": " + std::string(req->Body()));
        else
            LogWarning("outbox: the service refused " + file + " (" + req->Error() + "); dropped");
        outbox.Remove(file);
        --left;
    }
}

}  // namespace echo::game
