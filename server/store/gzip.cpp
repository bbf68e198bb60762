// gzip framing through zlib's deflate/inflate with the gzip wrapper (window bits 15 + 16).
// Level 3: on the bench's 29.4 KB record it gives 10.06 KB in 0.57 ms, where level 4 gives 9.62 KB
// in 0.67 ms, level 5 8.69 KB in 0.87 ms and level 1 10.81 KB in 0.43 ms; compression is the
// largest CPU cost of an upload, and a few hundred bytes more per served file cost far less.

#include <zlib.h>

#include <cstring>

#include "server/store/ghost_store.h"

namespace ghostd {

echo::Result<std::string> GzipCompress(const std::string& text) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit2(&stream, 3, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return echo::Error{"gzip: deflateInit2 failed"};
    }
    std::string out;
    out.resize(deflateBound(&stream, static_cast<uLong>(text.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&stream, Z_FINISH);
    size_t written = stream.total_out;
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) return echo::Error{"gzip: deflate did not finish"};
    out.resize(written);
    return out;
}

echo::Result<std::string> GzipDecompress(const std::string& gzip) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return echo::Error{"gzip: inflateInit2 failed"};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            return echo::Error{"gzip: bytes are not valid gzip"};
        }
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            return echo::Error{"gzip: bytes end before the stream does"};
        }
    }
    bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (trailing) return echo::Error{"gzip: bytes continue after the stream"};
    return out;
}

}  // namespace ghostd
