#pragma once
// The game's web build served from a folder at /play/: content types, precompressed .gz copies,
// cache headers, and only plain files inside the folder (no "..", no absolute paths, no links out,
// no control characters, no folders).

#include <optional>
#include <string>
#include <string_view>

#include "server/http/http_types.h"

namespace ghostd {

/// The file path under the web root that a request's rest (the path after "/play/", percent
/// escapes and all) names, or nullopt when it is not a plain relative path ("" names index.html).
std::optional<std::string> WebRootPath(std::string_view rest);

/// The Content-Type of a file by its name's ending.
std::string_view WebContentType(std::string_view name);

/// True when a file name carries a content hash: a dot- or dash-separated part of 8 or more hex
/// digits, as in "echorun.3f9a1c0d.js". Only those may be cached for good.
bool HasContentHash(std::string_view name);

/// GET /play/<rest> from the folder root: the file, its ".gz" sibling with Content-Encoding gzip
/// when acceptEncoding admits gzip, or 404.
HttpResponse ServeWebRootFile(const std::string& root, std::string_view rest, std::string_view acceptEncoding);

}  // namespace ghostd
