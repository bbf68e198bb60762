#include "game/ghost/ghost_api.h"

#include "game/ghost/player_key.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "platform/storage/preferences_store.h"

#ifndef ECHO_GAME_VERSION
#define ECHO_GAME_VERSION "0.0.0"
#endif

namespace echo::game {
namespace {

std::string_view TrimSpace(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

}  // namespace

// Bodies can be large (a list of every level's ghosts); the log keeps their start.
std::string GhostApi::LogExcerpt(std::string_view body) {
    constexpr std::size_t kMax = 2048;
    if (body.size() <= kMax) return std::string(body);
    return std::string(body.substr(0, kMax)) + "… (" + std::to_string(body.size()) + " bytes)";
}

ECHO_REFLECT(GhostApi)

const Setting<std::string> GhostApi::Url_GetGhosts{"Url_GetGhosts", "https://localhost:4001/ghost-api/get_ghosts/"};
const Setting<std::string> GhostApi::urlWebApiBase{"urlWebApiBase", "https://localhost:4001"};
const Setting<double> GhostApi::request_timeout_s{"request_timeout_s", 60.0};

HttpRequestOptions GhostApi::RequestOptions() {
    HttpRequestOptions options;
    const double timeout = request_timeout_s.Get();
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

Routine GhostApi::GetGhostsRoutine(std::string mapid, GhostsCallback callback) {
    (void)mapid;
    const std::string url = Url_GetGhosts.Get();
    LogInfo("GhostApi get: " + url);
    HttpClient* http = Client("the ghost list");
    if (!http) {
        if (callback) callback(nullptr, "no HTTP client");
        co_return;
    }
    HttpRequestPtr req = http->Get(url, RequestOptions());
    co_await UntilDone(*req);
    if (!req->Succeeded()) {
        LogError(req->Error());
        if (callback) callback(nullptr, req->Error());
        co_return;
    }
    const std::string body(req->Body());
    auto list = json::FromJson<ResultGetGhosts>(TrimSpace(body));
    if (!list.ok()) {
        // A caller waits for its callback: an unreadable list ends the exchange as a failure.
        const std::string error = "ghost list is not valid JSON: " + list.error().message;
        LogError(error);
        if (callback) callback(nullptr, error);
        co_return;
    }
    resGhosts = std::move(*list);
    LogInfo("routineGetGhosts complete! " + url);
    LogInfo(LogExcerpt(body));
    if (callback) callback(&resGhosts, body);
}

Routine GhostApi::SendRecordingRoutine(GhostData record, std::string path, UploadCallback callback) {
    LogWarning("routineSendRecording");
    auto fail = [&callback](const std::string& error) {
        LogError("Upload failed: " + error);
        if (callback) callback(nullptr, error);
    };
    HttpClient* http = Client("the upload");
    if (!http) {
        fail("no HTTP client");
        co_return;
    }
    // What was written at the end of the run is what is sent, not a new serialisation.
    auto fileText = GhostRecordFile::ReadText(path);
    if (!fileText.ok()) {
        fail(fileText.error().message);
        co_return;
    }
    UploadPayload payload = UploadPayload::From(record, VersionText(), std::move(*fileText));
    payload.player = PlayerKey(PreferencesStore::Current());
    payload.level_version = levelVersion;
    payload.run_id = runId;
    const std::string body = json::ToJson(payload);
    HttpRequestOptions options = RequestOptions();
    options.gzipBody = true;
    HttpRequestPtr req = http->Post(urlWebApiBase.Get() + "/ghostupload", body, "application/json", options);
    co_await UntilDone(*req);
    if (!req->Succeeded()) {
        fail(req->Error());
        co_return;
    }
    LogInfo("ghost upload: " + std::to_string(req->BytesSent()) + " bytes on the wire for " +
            std::to_string(body.size()) + " bytes of payload");
    LogInfo("Upload success: " + std::string(req->Body()));
    auto answer = json::FromJson<ResultGhostUpload>(req->Body());
    if (!answer.ok()) {
        fail("upload answer is not valid JSON: " + answer.error().message);
        co_return;
    }
    if (callback) callback(&*answer, "");
}

}  // namespace echo::game
