// Frame dispatch cost and memory per object: 10,000 objects, each with one component whose
// OnFrame is empty. Reports nanoseconds per component per frame and bytes per object (counted by
// the global allocation functions below while the objects are made).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/heap_counter.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"

namespace {

double gLastNs = 0.0;  // of the last (longest) run
double gLastBytes = 0.0;

class Empty final : public echo::Component {
public:
    void OnFrame() override {}
};

constexpr int kObjects = 10'000;

void BM_FrameWithEmptyComponents(benchmark::State& state) {
    echo::ManualClock clock;
    echo::World world(&clock);
    echo::Scene& scene = world.CreateScene("Bench");
    const long long before = echo::bench::HeapLiveBytes();
    for (int i = 0; i < kObjects; ++i) {
        echo::Object* object = scene.CreateObject("Object");
        object->AddComponent<Empty>();
    }
    const double bytesPerObject = static_cast<double>(echo::bench::HeapLiveBytes() - before) / kObjects;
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("frame_bench: %.2f ns per component per frame, %.0f bytes per object (targets: <= 20 ns, <= 1024 B)\n",
                gLastNs, gLastBytes);
    return 0;
}
