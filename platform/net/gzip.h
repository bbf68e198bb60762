#pragma once
// gzip bodies for HTTP: the client compresses uploads with it.

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace echo {

/// data as one gzip member (RFC 1952) at zlib's default level; an Error when zlib fails.
Result<std::string> GzipCompress(std::string_view data);

}  // namespace echo
