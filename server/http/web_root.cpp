/*
 * Answers requests for the web build's files from a folder on disk. A request's path is first
 * checked as text by WebRootPath, then resolved on disk by InsideRoot, which follows links and
 * refuses what ends up outside the folder. Only then is the file read, as its gzip copy where the
 * client accepts one, and given a content type and a cache rule based on the requested name. A
 * refused path and a missing file get the same 404, and so does every request when no root is set.
 */
#include "server/http/web_root.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/percent_escapes.h"
#include "server/http/ghost_service.h"

namespace ghostd {
namespace {

namespace fs = std::filesystem;

bool IsHex(char c) {
    return echo::HexDigitValue(c) >= 0;
}

HttpResponse NotFound() {
    HttpResponse response;
    response.status = 404;
    response.contentType = "text/plain; charset=utf-8";
    response.headers.emplace_back("Cache-Control", "no-cache");
    response.SetBody("not found\n");
    return response;
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& file) {
    // Binary mode keeps the bytes as they are, which .wasm, .png and .gz files need.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// The regular file path names once every link is followed, when it lies inside root.
std::optional<fs::path> InsideRoot(const fs::path& root, const fs::path& path) {
    // root must already be canonical, because the comparison below is purely textual. canonical
    // also fails for a path that does not exist.
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec) || ec) return std::nullopt;
    // With root /srv/web, the file /srv/web/js/a.js gives js/a.js and is accepted, while
    // /srv/webx/a.js gives ../webx/a.js and is refused, which a plain prefix test would let
    // through.
    const fs::path relative = real.lexically_relative(root);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return std::nullopt;
    return real;
}

}  // namespace

std::optional<std::string> WebRootPath(std::string_view rest) {
    // The query is cut off before decoding, so an escaped %3F stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    auto decoded = echo::PercentDecoded(rest);
    if (!decoded) return std::nullopt;
    std::string path = *decoded;
    if (path.empty()) return std::string("index.html");
    // Joining an absolute path to the root would replace the root altogether.
    if (path.front() == '/') return std::nullopt;
    // The checks run on the decoded text, so %00 or %2e%2e is seen for what it means. Unsigned
    // bytes keep UTF-8 letters from counting as negative and thus below 0x20.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    }
    // Every part a plain name: no empty part (so no trailing slash, no folder), no "." or "..".
    size_t start = 0;
    // The bound includes path.size() so that "a/" yields a last, empty part and is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        start = end + 1;
    }
    return path;
}

// The match is case-sensitive, and an unlisted ending falls back to plain bytes.
std::string_view WebContentType(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
    };
    for (const auto& [ending, type] : types) {
        if (name.ends_with(ending)) return type;
    }
    return "application/octet-stream";
}

// Looks at the last path part only, so a hash in a folder's name does not count. In
// "app-12345678.js" the second part has 8 hex digits and matches, since decimal digits are hex
// too; "deadbeef.js" does not, as its hex part comes first.
bool HasContentHash(std::string_view name) {
    name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find_first_of(".-", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        bool hex = part.size() >= 8;
        for (char c : part) hex = hex && IsHex(c);
        // A name's first part is its own name, not a hash.
        if (hex && start > 0) return true;
        start = end + 1;
    }
    return false;
}

HttpResponse ServeWebRootFile(const std::string& root, std::string_view rest, std::string_view acceptEncoding) {
    if (root.empty()) return NotFound();
    const auto relative = WebRootPath(rest);
    if (!relative) return NotFound();
    std::error_code ec;
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) return NotFound();
    // The plain file must exist even when a .gz copy would be sent.
    const auto file = InsideRoot(realRoot, realRoot / *relative);
    if (!file) return NotFound();

    HttpResponse response;
    response.contentType = std::string(WebContentType(*relative));
    // Set for uncompressed answers too, as the same address can give either form.
    response.varyAcceptEncoding = true;
    std::optional<std::string> body;
    if (AcceptsGzip(acceptEncoding)) {
        // The copy passes the same folder check, since it could be a link of its own. If it is
        // absent or unreadable, the plain file is sent instead.
        if (auto gz = InsideRoot(realRoot, realRoot / (*relative + ".gz"))) {
            body = ReadWhole(*gz);
            if (body) response.contentEncoding = "gzip";
        }
    }
    if (!body) body = ReadWhole(*file);
    if (!body) return NotFound();
    response.SetBody(std::move(*body));
    // A hashed name gets a year (31536000 seconds) without revalidation, so its content must never
    // change under that name. HTML pages are excluded even with a hash.
    const bool forGood = HasContentHash(*relative) && !relative->ends_with(".html");
    response.headers.emplace_back("Cache-Control", forGood ? "public, max-age=31536000, immutable" : "no-cache");
    return response;
}

}  // namespace ghostd

namespace ghostd {

HttpResponse GhostService::ServePlay(const HttpRequest& request, std::string_view path) {
    return ServeWebRootFile(options_.webRoot, path, request.acceptEncoding);
}

HttpResponse GhostService::ServePlayFolder(const HttpRequest&, std::string_view) {
    // Without a web root the redirect would only lead to a 404, so that is given at once.
    if (options_.webRoot.empty()) return NotFound();
    // The page's own relative addresses (echorun.js, ...) resolve inside the folder.
    HttpResponse response;
    response.status = 301;
    response.contentType = "text/plain; charset=utf-8";
    response.headers.emplace_back("Location", "/play/");
    response.SetBody("moved to /play/\n");
    return response;
}

}  // namespace ghostd
