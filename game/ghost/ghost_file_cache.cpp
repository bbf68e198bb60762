#include "game/ghost/ghost_file_cache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/ghost/ghost_api.h"
#include "game/record/ghost_pack.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/base/percent_escapes.h"
#include "platform/json/record.h"
#include "platform/net/http_client.h"
#include "platform/storage/app_folders.h"
#include "platform/work/work_handle.h"

namespace echo::game {
namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without control
// characters.
bool PrintableUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        const int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
        if (extra < 0 || c > 0xf4) return false;
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        char32_t cp = c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3f);
        }
        constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        if (cp >= 0x80 && cp < 0xa0) return false;  // C1 controls
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Sets the file's modification time to now; when that fails, writes the same bytes back.
bool Touch(const std::string& path) {
    std::error_code ec;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), ec);
    if (!ec) return true;
    auto text = GhostRecordFile::ReadText(path);
    return text.ok() && GhostRecordFile::WriteText(path, *text).ok();
}

// A name that goes into an address as it is (letters, digits, '.', '_', '-'; not "." or "..").
bool PlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// The record text an answer for one ghost file holds: the body, unpacked when it came packed (the
// service packs only files that unpack to their stored text). Nullopt for broken packed bytes.
std::optional<std::string> FileText(const HttpRequest& req) {
    std::string body(req.Body());
    if (req.Header("Content-Type") != kGhostPackType) return body;
    std::optional<GhostData> record = UnpackGhost(body);
    if (!record) return std::nullopt;
    return json::ToJson(*record);
}

// Writes each (path, text) into the cache folder; the first failure's message, or "".
std::string WriteAll(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [path, text] : files) {
        auto done = GhostRecordFile::WriteText(path, text);
        if (!done.ok()) return done.error().message;
    }
    return {};
}

}  // namespace

std::string GhostFileCache::Folder() {
    return (std::filesystem::path(AppFolders::Current().PersistentDataPath()) / "cache").string();
}

std::optional<std::string> GhostFileCache::NameFromUrl(std::string_view url) {
    std::string_view rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto slash = rest.find('/');
    // No path at all: the address names the service, not a file.
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view path = rest.substr(slash);
    auto name = PercentDecoded(path.substr(path.rfind('/') + 1));
    if (!name || name->empty() || *name == "." || *name == "..") return std::nullopt;
    if (name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return std::nullopt;
    // A control character or broken UTF-8 in a file name could forge a log line or trip a file system.
    if (!PrintableUtf8(*name)) return std::nullopt;
    return name;
}

Routine GhostFileCache::GetFileRoutine(std::string url, std::function<void(const std::string&)> callback) {
    const std::optional<std::string> name = NameFromUrl(url);
    if (!name) {
        LogWarning("ghost file " + url + ": the address names no file for the cache; skipped");
        co_return;
    }
    const std::string folder = Folder();
    const std::string path = (std::filesystem::path(folder) / *name).string();

    WorkHandle<bool> checked = RunInBackground<bool>([path] {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    });
    co_await Until([&checked] { return checked.Done(); });

    if (!checked.Result()) {
        HttpClient* http = GhostApi::Client("a ghost file");
        if (!http) co_return;
        HttpRequestOptions options = GhostApi::RequestOptions();
        options.maxBodyBytes = kMaxFileBytes;
        // The packed form is asked for; a service that does not know it sends the file as stored.
        HttpRequestPtr req = http->Get(url + (url.find('?') == std::string::npos ? "?pack=1" : "&pack=1"), options);
        co_await UntilDone(*req);
        if (!req->Succeeded()) {
            LogError(url);
            LogError(req->Error());
            co_return;
        }
        std::optional<std::string> text = FileText(*req);
        if (!text) {
            LogError("ghost file " + url + ": the packed file is broken; not cached");
            co_return;
        }
        std::string body = std::move(*text);
        LogInfo("ghost file " + url + " downloaded: " + std::to_string(req->BytesReceived()) + " bytes on the wire, " +
                std::to_string(body.size()) + " bytes of record");
        WorkHandle<std::string> written = RunInBackground<std::string>(
            [folder, files = std::vector<std::pair<std::string, std::string>>{{path, std::move(body)}}] {
                return WriteAll(folder, files);
            });
        req.reset();
        co_await Until([&written] { return written.Done(); });
        if (!written.Ok() || !written.Result().empty()) {
            LogError("ghost file " + url + " not cached: " + (written.Ok() ? written.Result() : written.Error()));
            co_return;
        }
    } else {
        LogInfo("ghost file " + *name + " from the cache");
    }

    co_await EndOfFrame();
    WorkHandle<bool> updated = RunInBackground<bool>([path] { return Touch(path); });
    co_await Until([&updated] { return updated.Done(); });
    if (!updated.Ok() || !updated.Result()) LogWarning("ghost file " + path + ": modification time not refreshed");
    if (callback) callback(path);
}

Routine GhostFileCache::GetFilesRoutine(std::string base, std::vector<std::string> names) {
    const std::string folder = Folder();
    std::vector<std::string> asked;
    for (const std::string& name : names) {
        // Only names that go into an address as they are; any other is left to GetFileRoutine.
        if (PlainName(name) && std::find(asked.begin(), asked.end(), name) == asked.end()) asked.push_back(name);
    }
    WorkHandle<std::vector<std::string>> missing = RunInBackground<std::vector<std::string>>([folder, asked] {
        std::vector<std::string> out;
        for (const std::string& name : asked) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / name, ec)) out.push_back(name);
        }
        return out;
    });
    co_await Until([&missing] { return missing.Done(); });
    if (!missing.Ok()) co_return;
    std::vector<std::string> fetch = missing.Result();
    if (fetch.size() > kMaxPackedFiles) fetch.resize(kMaxPackedFiles);
    if (fetch.size() < 2) co_return;  // one file goes the usual way
    std::string url = base + fetch[0] + "?pack=1&with=";
    for (std::size_t k = 1; k < fetch.size(); ++k) url += (k > 1 ? "," : "") + fetch[k];
    HttpClient* http = GhostApi::Client("ghost files");
    if (!http) co_return;
    HttpRequestOptions options = GhostApi::RequestOptions();
    options.maxBodyBytes = kMaxFileBytes;
    HttpRequestPtr req = http->Get(url, options);
    co_await UntilDone(*req);
    if (!req->Succeeded()) {
        LogWarning("ghost files " + url + ": " + req->Error() + "; each is asked for alone");
        co_return;
    }
    std::vector<std::pair<std::string, std::string>> files;  // cache path, record text
    if (req->Header("Content-Type") == kGhostPacksType) {
        std::optional<std::vector<PackedGhostFile>> packed = UnpackGhostFiles(req->Body());
        if (!packed) {
            LogError("ghost files " + url + ": the packed files are broken; not cached");
            co_return;
        }
        for (const PackedGhostFile& file : *packed) {
            // Only what was asked for goes into the cache, under the name it was asked by.
            if (std::find(fetch.begin(), fetch.end(), file.name) == fetch.end()) continue;
            std::optional<GhostData> record = UnpackGhost(file.packed);
            if (!record) {
                LogError("ghost file " + file.name + ": the packed file is broken; not cached");
                continue;
            }
            files.emplace_back((std::filesystem::path(folder) / file.name).string(), json::ToJson(*record));
            LogInfo("ghost file " + base + file.name + " downloaded: " + std::to_string(files.back().second.size()) +
                    " bytes of record, in one answer with others");
        }
    } else if (std::optional<std::string> text = FileText(*req)) {
        // A service that sends one file at a time sent the first.
        files.emplace_back((std::filesystem::path(folder) / fetch[0]).string(), std::move(*text));
        LogInfo("ghost file " + base + fetch[0] + " downloaded: " + std::to_string(files.back().second.size()) +
                " bytes of record");
    }
    LogInfo("ghost files: " + std::to_string(files.size()) + " of " + std::to_string(fetch.size()) +
            " in one answer, " + std::to_string(req->BytesReceived()) + " bytes on the wire");
    WorkHandle<std::string> written =
        RunInBackground<std::string>([folder, files = std::move(files)] { return WriteAll(folder, files); });
    req.reset();
    co_await Until([&written] { return written.Done(); });
    if (!written.Ok() || !written.Result().empty())
        LogError("ghost files not cached: " + (written.Ok() ? written.Result() : written.Error()));
}

}  // namespace echo::game
