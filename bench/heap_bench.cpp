// What the heap's test switch costs while it is off: allocating and freeing through the
// platform heap against a baseline measured in the same run, the same counted malloc written
// here without the switch. The program prints the heap's time as a ratio to the baseline.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "OdHeap.h"

namespace {

constexpr int kBlocks = 64;

// The platform heap's counting without the switch: the baseline.
std::atomic<long> g_baselineLive{0};

// Out of line, as the platform heap is called from another library.
__attribute__((noinline)) void* countedAlloc(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) g_baselineLive.fetch_add(1, std::memory_order_relaxed);
  return p;
}

__attribute__((noinline)) void countedFree(void* p) {
  if (!p) return;
  g_baselineLive.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

template <void* (*Alloc)(size_t), void (*Free)(void*)>
void allocateAndFree(benchmark::State& state) {
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = Alloc(16 + 16 * size_t(i));
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < kBlocks; ++i) Free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_CountedMalloc(benchmark::State& state) {
  allocateAndFree<countedAlloc, countedFree>(state);
}
void BM_PlatformHeapSwitchOff(benchmark::State& state) {
  odrxFailNthAllocation(0);
  allocateAndFree<odrxAlloc, odrxFree>(state);
}
BENCHMARK(BM_CountedMalloc)->Repetitions(5);
BENCHMARK(BM_PlatformHeapSwitchOff)->Repetitions(5);

// The console output, plus each benchmark's median time for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto base = reporter.medians.find("BM_CountedMalloc");
  const auto heap = reporter.medians.find("BM_PlatformHeapSwitchOff");
  if (base == reporter.medians.end() || heap == reporter.medians.end() || base->second <= 0) {
    std::printf("\nrun both benchmarks for the ratio\n");
    return 0;
  }
  std::printf(
      "\nPlatform heap with the failure switch off, relative to the counted malloc: %.3f x\n",
      heap->second / base->second);
  return 0;
}
