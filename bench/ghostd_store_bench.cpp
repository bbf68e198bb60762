// Group commit of the ghost store on SQLite (WAL, synchronous=FULL): uploads per second with 1 to
// 64 concurrent callers. One caller pays one fsync per upload; many callers share a commit, so the
// rate should grow with the number of callers until the writer is busy. The store logs, on close,
// how many commits carried the uploads.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/ghostd_bench_record.h"
#include "platform/base/log.h"
#include "server/store/ghost_store.h"

namespace {

void BM_DurableInsert(benchmark::State& state) {
    auto folder = std::filesystem::temp_directory_path() / ("ghostd_store_bench_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ghostd::StoreOptions options;
    options.sqlitePath = (folder / "ghosts.db").string();
    auto store = ghostd::GhostStore::Open(options);
    if (!store) {
        state.SkipWithError(store.error().message.c_str());
        return;
    }
    const ghostd::NewGhost ghost = ghostd::bench::BenchGhost("Level1", "bencher", "success", 600, 1);
    const int callers = static_cast<int>(state.range(0));
    const int perCaller = 40;
    int64_t total = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < callers; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < perCaller; ++i) benchmark::DoNotOptimize((*store)->Insert(ghost).ok());
            });
        }
        for (auto& t : threads) t.join();
        total += callers * perCaller;
    }
    state.SetItemsProcessed(total);
    (*store)->Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DurableInsert)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
