// Crossing selection over 100,000 entities, against a baseline measured in the same run: one
// plain pass over the space that opens every entity and asks for its extents, which is what a
// selection that keeps nothing has to do. The host keeps the extents of entities that have not
// changed, so repeated selections come in below the baseline; the "AfterEveryChange" case
// opens every entity for write before each selection, so that nothing kept can be used. The
// program prints each selection's time as a ratio to the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "DbCircle.h"
#include "DbEntity.h"
#include "VqHost.h"

namespace {

constexpr int kSide = 316;  // 316 x 316 = 99,856 circles, plus a few more to reach 100,000
constexpr int kCount = 100000;
constexpr double kPitch = 10.0;

// One drawing shared by every benchmark: circles of radius 3 on a 10-unit grid.
OdDbDatabase* drawing() {
  static OdDbDatabasePtr db = [] {
    vqHostReset();
    OdDbDatabasePtr pDb = vqHostNewDatabase();
    for (int i = 0; i < kCount; ++i) {
      OdDbCirclePtr c = OdDbCircle::createObject();
      c->setCenter(OdGePoint3d((i % kSide) * kPitch, (i / kSide) * kPitch, 0));
      c->setRadius(3.0);
      pDb->addEntity(c.get(), pDb->getModelSpaceId());
    }
    return pDb;
  }();
  return db.get();
}

void BM_ExtentsLoop(benchmark::State& state) {
  OdDbDatabase* db = drawing();
  for (auto _ : state) {
    const OdDbObjectIdArray ids = db->entityIds(db->getModelSpaceId());
    double sum = 0.0;
    for (const OdDbObjectId& id : ids) {
      OdDbEntityPtr ent = OdDbEntity::cast(id.openObject().get());
      OdDbExtents ext;
      if (!ent.isNull() && ent->getGeomExtents(ext) == eOk) sum += ext.maxPoint().x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["entities"] = kCount;
}
BENCHMARK(BM_ExtentsLoop)->Unit(benchmark::kMillisecond);

// A crossing window of the given size (in grid cells) in the middle of the grid, optionally
// in a UCS turned by 30 degrees about the grid's middle, optionally after every entity was
// opened for write (which outdates every extents the host keeps).
void crossing(benchmark::State& state, double cells, bool turned, bool touchEveryEntity = false) {
  OdDbDatabase* db = drawing();
  const double mid = kSide * kPitch / 2;
  if (turned) {
    const double a = 0.5235987755982988;
    vqHostSetUcs(db, OdGePoint3d(mid, mid, 0), OdGeVector3d(std::cos(a), std::sin(a), 0),
                 OdGeVector3d(-std::sin(a), std::cos(a), 0));
  } else {
    vqHostSetUcs(db, OdGePoint3d(mid, mid, 0), OdGeVector3d::kXAxis, OdGeVector3d::kYAxis);
  }
  const double h = cells * kPitch / 2;
  const double p1[3] = {-h, -h, 0}, p2[3] = {h, h, 0};
  OdInt32 selected = 0;
  const OdDbObjectIdArray ids = db->entityIds(db->getModelSpaceId());
  for (auto _ : state) {
    if (touchEveryEntity) {
      state.PauseTiming();
      for (const OdDbObjectId& id : ids) id.openObject(OdDb::kForWrite);
      state.ResumeTiming();
    }
    ads_name ss;
    if (yxedSSGet(L"C", p1, p2, nullptr, ss) != RTNORM) {
      state.SkipWithError("the window selected nothing");
      break;
    }
    yxedSSLength(ss, &selected);
    yxedSSFree(ss);
  }
  vqHostSetWorldUcs(db);
  state.counters["selected"] = selected;
}

void BM_CrossingSmallWindow(benchmark::State& state) {
  crossing(state, 10, false);
}
void BM_CrossingHalfTheDrawing(benchmark::State& state) {
  crossing(state, kSide / 1.414, false);
}
void BM_CrossingWholeDrawing(benchmark::State& state) {
  crossing(state, kSide * 2.0, false);
}
void BM_CrossingTurnedUcs(benchmark::State& state) {
  crossing(state, 100, true);
}
void BM_CrossingHalfTheDrawingAfterEveryChange(benchmark::State& state) {
  crossing(state, kSide / 1.414, false, true);
}
BENCHMARK(BM_CrossingSmallWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingHalfTheDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingWholeDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingTurnedUcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossingHalfTheDrawingAfterEveryChange)->Unit(benchmark::kMillisecond);

// The console output, plus the times kept for the ratios: each benchmark's time, or its median
// when it ran with repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration)
        singles[name] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times() const {
    std::map<std::string, double> all = singles;
    for (const auto& [name, t] : medians) all[name] = t;
    return all;
  }

 private:
  std::map<std::string, double> singles, medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  drawing();  // build the drawing before anything is timed
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::map<std::string, double> times = reporter.times();
  auto base = times.find("BM_ExtentsLoop");
  if (base == times.end() || base->second <= 0) {
    std::printf("\nno baseline measured: run BM_ExtentsLoop too for the ratios\n");
    return 0;
  }
  std::printf("\nTime relative to one extents pass over %d entities:\n", kCount);
  for (const auto& [name, t] : times) {
    if (name != base->first) std::printf("  %-44s %6.2f x\n", name.c_str(), t / base->second);
  }
  return 0;
}
