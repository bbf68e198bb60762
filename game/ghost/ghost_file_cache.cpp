#include "game/ghost/ghost_file_cache.h"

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
        std::string body(req->Body());
        if (req->Header("Content-Type") == kGhostPackType) {
            // Unpacked, it is the stored file byte for byte (the service packs only such files).
            std::optional<GhostData> record = UnpackGhost(body);
            if (!record) {
                LogError("ghost file " + url + ": the packed file is broken; not cached");
                co_return;
            }
            body = json::ToJson(*record);
        }
        LogInfo("ghost file " + url + " downloaded: " + std::to_string(req->BytesReceived()) + " bytes on the wire, " +
                std::to_string(body.size()) + " bytes of record");
        WorkHandle<std::string> written = RunInBackground<std::string>([folder, path, body = std::move(body)] {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            auto done = GhostRecordFile::WriteText(path, body);
            return done.ok() ? std::string() : done.error().message;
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

}  // namespace echo::game
