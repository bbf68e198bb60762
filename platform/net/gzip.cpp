/*
 * Compresses a whole buffer into a gzip string with zlib in one call, returning an Error on
 * failure.
 */
#include "platform/net/gzip.h"

#include <zlib.h>

#include <limits>

namespace echo {

Result<std::string> GzipCompress(std::string_view data) {
    // zlib counts input in a uInt, so a larger size would be cut short by the cast below.
    if (data.size() > std::numeric_limits<uInt>::max()) return Error{"gzip: body too large to compress"};
    z_stream zs{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return Error{"gzip: cannot start the compressor"};
    // deflateBound gives the worst-case size, which lets a single Z_FINISH call complete; even
    // empty input yields a header and trailer.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return Error{"gzip: compression failed"};
    out.resize(produced);
    return out;
}

}  // namespace echo
