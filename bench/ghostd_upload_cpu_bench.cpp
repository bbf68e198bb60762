// What one upload costs the upload thread, step by step, on the load bench's body (a 600-sample
// record, about 35.6 KB, as bench/ghostd_load.sh sends it): inflating the gzip body the game
// sends, the strict pass over the body with the record read once (the upload check), gzip of the
// record for the store, and all three as an upload thread runs them. Run it pinned to one core:
//   taskset -c 2 build/release/bench/ghostd_upload_cpu_bench

#include <benchmark/benchmark.h>

#include <string>

#include "bench/ghostd_bench_record.h"
#include "server/store/ghost_store.h"
#include "server/validate/upload_validator.h"

namespace {

constexpr int kSamples = 600;

const std::string& Body() {
    static const std::string body = ghostd::bench::UploadBodyText(kSamples);
    return body;
}

const std::string& GzipBody() {
    static const std::string gzip = *ghostd::GzipCompress(Body());
    return gzip;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Body().size()));
}

void BM_InflateBody(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ghostd::GzipDecompress(GzipBody(), 1 << 20, nullptr));
    SetBytes(state);
}
BENCHMARK(BM_InflateBody)->Unit(benchmark::kMicrosecond);

void BM_CheckUpload(benchmark::State& state) {
    for (auto _ : state) {
        ghostd::UploadVerdict verdict = ghostd::ValidateUpload(Body());
        if (!verdict.ok) state.SkipWithError(verdict.rejection.message.c_str());
        benchmark::DoNotOptimize(verdict);
    }
    SetBytes(state);
}
BENCHMARK(BM_CheckUpload)->Unit(benchmark::kMicrosecond);

void BM_GzipRecord(benchmark::State& state) {
    const std::string record = ghostd::ValidateUpload(Body()).ghost.ghostText;
    for (auto _ : state) benchmark::DoNotOptimize(ghostd::GzipCompress(record));
    SetBytes(state);
}
BENCHMARK(BM_GzipRecord)->Unit(benchmark::kMicrosecond);

void BM_WholeUploadStep(benchmark::State& state) {
    for (auto _ : state) {
        auto body = ghostd::GzipDecompress(GzipBody(), 1 << 20, nullptr);
        ghostd::UploadVerdict verdict = ghostd::ValidateUpload(*body);
        benchmark::DoNotOptimize(ghostd::GzipCompress(verdict.ghost.ghostText));
    }
    SetBytes(state);
}
BENCHMARK(BM_WholeUploadStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
