// gzip framing. Compression and reading use libdeflate when the build found it (Debian
// libdeflate-dev), else zlib (reading then with its gzip wrapper, window bits 15 + 16).
// Measured on the bench's 29.4 KB record, one compressor state kept per thread:
//   libdeflate level 1   10.04 KB in 0.20 ms      (level 3: 9.46 KB in 0.39 ms)
//   zlib level 1         10.81 KB in 0.42 ms      (a fresh state each time: 0.52 ms)
//   zlib level 3         10.06 KB in 0.61 ms      (fresh: 0.68 ms; level 6: 8.60 KB in 1.41 ms)
// Compression is the largest CPU cost of an upload; a few hundred bytes more per served file
// cost far less than that, so both use level 1.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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

#if defined(GHOSTD_HAVE_LIBDEFLATE)

// Whole-buffer inflate through libdeflate, about three times zlib's streaming inflate (an upload
// from the game arrives gzip-compressed). The output is sized from the last member's stated length
// (the last four bytes, a hint only) and doubled while it does not fit, never past maxBytes + 1.
echo::Result<std::string> GzipDecompress(const std::string& gzip, size_t maxBytes, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> state(
        nullptr, libdeflate_free_decompressor);
    if (!state) state.reset(libdeflate_alloc_decompressor());
    if (!state) return echo::Error{"gzip: out of memory for a decompressor"};
    const size_t cap = maxBytes == std::string().max_size() ? maxBytes : maxBytes + 1;
    std::string out;
    size_t at = 0;
    do {
        const size_t left = gzip.size() - at;
        if (left < 18) return echo::Error{"gzip: bytes are not valid gzip"};
        uint32_t stated = 0;
        std::memcpy(&stated, gzip.data() + gzip.size() - 4, 4);  // little-endian, as x86 and ARM are
        // A damaged or hostile member may state anything: a guess past 64 times its bytes is not
        // taken, the room then grows by doubling.
        const size_t guess = stated <= left * 64 ? size_t{stated} : left * 4;
        size_t room = std::min<size_t>(std::max<size_t>(guess, 4096), cap - out.size());
        for (;;) {
            const size_t before = out.size();
            out.resize(before + room);
            size_t in = 0, produced = 0;
            const libdeflate_result rc = libdeflate_gzip_decompress_ex(state.get(), gzip.data() + at, left,
                                                                       out.data() + before, room, &in, &produced);
            if (rc == LIBDEFLATE_SUCCESS) {
                out.resize(before + produced);
                at += in;
                break;
            }
            out.resize(before);
            if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) return echo::Error{"gzip: bytes are not valid gzip"};
            if (before + room >= cap) {
                if (tooLarge) *tooLarge = true;
                return echo::Error{"gzip: text larger than " + std::to_string(maxBytes) + " bytes"};
            }
            room = std::min(room * 2, cap - before);
        }
        if (out.size() > maxBytes) {
            if (tooLarge) *tooLarge = true;
            return echo::Error{"gzip: text larger than " + std::to_string(maxBytes) + " bytes"};
        }
        // Several gzip members one after another make one text (as `cat a.gz b.gz` does).
    } while (at < gzip.size() && gzip.size() - at >= 2 && static_cast<unsigned char>(gzip[at]) == 0x1f &&
             static_cast<unsigned char>(gzip[at + 1]) == 0x8b);
    if (at != gzip.size()) return echo::Error{"gzip: bytes continue after the stream"};
    return out;
}

#else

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

#endif

}  // namespace ghostd
