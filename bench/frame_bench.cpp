// Frame dispatch cost and memory per object: 10,000 objects, each with one component whose
// OnFrame is empty. Reports nanoseconds per component per frame and bytes per object (counted by
// the global allocation functions below while the objects are made).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/core/clock.h"
#include "platform/core/world.h"

namespace {

std::atomic<long long> gLiveBytes{0};
double gLastNs = 0.0;  // of the last (longest) run
double gLastBytes = 0.0;

// Each block carries its size in front so that delete can subtract it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
    void* raw = std::malloc(size + kHeader);
    if (!raw) throw std::bad_alloc();
    *static_cast<std::size_t*>(raw) = size;
    gLiveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    return static_cast<char*>(raw) + kHeader;
}

void CountedFree(void* p) noexcept {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    gLiveBytes.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(raw)), std::memory_order_relaxed);
    std::free(raw);
}

class Empty final : public echo::Component {
public:
    void OnFrame() override {}
};

constexpr int kObjects = 10'000;

void BM_FrameWithEmptyComponents(benchmark::State& state) {
    echo::ManualClock clock;
    echo::World world(&clock);
    echo::Scene& scene = world.CreateScene("Bench");
    const long long before = gLiveBytes.load();
    for (int i = 0; i < kObjects; ++i) {
        echo::Object* object = scene.CreateObject("Object");
        object->AddComponent<Empty>();
    }
    const double bytesPerObject = static_cast<double>(gLiveBytes.load() - before) / kObjects;
    world.Frame();  // runs every OnStart once

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) world.Frame();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double nsPerComponent = ns / (static_cast<double>(state.iterations()) * kObjects);

    state.counters["ns_per_component"] = nsPerComponent;
    state.counters["bytes_per_object"] = bytesPerObject;
    gLastNs = nsPerComponent;
    gLastBytes = bytesPerObject;
}
BENCHMARK(BM_FrameWithEmptyComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("frame_bench: %.2f ns per component per frame, %.0f bytes per object (targets: <= 20 ns, <= 1024 B)\n",
                gLastNs, gLastBytes);
    return 0;
}
