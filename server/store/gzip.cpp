// gzip framing. Compression uses libdeflate when the build found it (Debian libdeflate-dev), else
// zlib; reading is always zlib's inflate with the gzip wrapper (window bits 15 + 16).
// Measured on the bench's 29.4 KB record, one compressor state kept per thread:
//   libdeflate level 1   10.04 KB in 0.20 ms      (level 3: 9.46 KB in 0.39 ms)
//   zlib level 1         10.81 KB in 0.42 ms      (a fresh state each time: 0.52 ms)
//   zlib level 3         10.06 KB in 0.61 ms      (fresh: 0.68 ms; level 6: 8.60 KB in 1.41 ms)
// Compression is the largest CPU cost of an upload; a few hundred bytes more per served file
// cost far less than that, so both use level 1.

#include <zlib.h>

#include <cstring>

#if defined(GHOSTD_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include "server/store/ghost_store.h"

namespace ghostd {
namespace {

constexpr int kLevel = 1;

#if defined(GHOSTD_HAVE_LIBDEFLATE)

// This thread's compressor, made on first use.
class Compressor {
public:
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (state_) libdeflate_free_compressor(state_);
    }

    /// The gzip bytes of text, or an error when no compressor could be made.
    echo::Result<std::string> Gzip(const std::string& text) {
        if (!state_) state_ = libdeflate_alloc_compressor(kLevel);
        if (!state_) return echo::Error{"gzip: out of memory for a compressor"};
        std::string out;
        out.resize(libdeflate_gzip_compress_bound(state_, text.size()));
        const size_t written = libdeflate_gzip_compress(state_, text.data(), text.size(), out.data(), out.size());
        if (written == 0) return echo::Error{"gzip: compression did not fit its bound"};
        out.resize(written);
        return out;
    }

private:
    libdeflate_compressor* state_ = nullptr;
};

#else

// This thread's deflate state, reset (not rebuilt) for each text: setting one up costs about a
// quarter of compressing a ghost.
class Compressor {
public:
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (ready_) deflateEnd(&stream_);
    }

    /// The gzip bytes of text, or an error when zlib could not set up or finish.
    echo::Result<std::string> Gzip(const std::string& text) {
        z_stream* stream = Fresh();
        if (!stream) return echo::Error{"gzip: deflateInit2 failed"};
        std::string out;
        out.resize(deflateBound(stream, static_cast<uLong>(text.size())) + 32);
        stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream->avail_in = static_cast<uInt>(text.size());
        stream->next_out = reinterpret_cast<Bytef*>(out.data());
        stream->avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(stream, Z_FINISH);
        const size_t written = stream->total_out;
        if (rc != Z_STREAM_END) return echo::Error{"gzip: deflate did not finish"};
        out.resize(written);
        return out;
    }

private:
    z_stream* Fresh() {
        if (ready_) {
            if (deflateReset(&stream_) == Z_OK) return &stream_;
            deflateEnd(&stream_);
            ready_ = false;
        }
        std::memset(&stream_, 0, sizeof stream_);
        if (deflateInit2(&stream_, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return nullptr;
        ready_ = true;
        return &stream_;
    }

    z_stream stream_{};
    bool ready_ = false;
};

#endif

}  // namespace

echo::Result<std::string> GzipCompress(const std::string& text) {
    thread_local Compressor compressor;
    return compressor.Gzip(text);
}

echo::Result<std::string> GzipDecompress(const std::string& gzip) {
    return GzipDecompress(gzip, std::string().max_size(), nullptr);
}

echo::Result<std::string> GzipDecompress(const std::string& gzip, size_t maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return echo::Error{"gzip: inflateInit2 failed"};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    for (;;) {
        if (rc == Z_STREAM_END) {
            // Several gzip members one after another make one text (as `cat a.gz b.gz` does).
            if (stream.avail_in < 2 || static_cast<unsigned char>(stream.next_in[0]) != 0x1f ||
                static_cast<unsigned char>(stream.next_in[1]) != 0x8b || inflateReset(&stream) != Z_OK) {
                break;
            }
            rc = Z_OK;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&stream);
            return echo::Error{"gzip: bytes are not valid gzip"};
        }
        const size_t produced = sizeof buffer - stream.avail_out;
        if (produced > maxBytes - out.size()) {
            inflateEnd(&stream);
            if (tooLarge) *tooLarge = true;
            return echo::Error{"gzip: text larger than " + std::to_string(maxBytes) + " bytes"};
        }
        out.append(buffer, produced);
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
