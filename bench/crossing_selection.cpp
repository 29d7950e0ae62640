// Crossing selection over 100,000 entities, against a baseline measured in the same run: one
// plain pass over the space that opens every entity and asks for its extents, which is what a
// selection that keeps nothing has to do. Two drawings: circles, whose extents the host keeps
// while they do not change, so that repeated selections come in below the baseline; and notes
// (every class of the sample table with geometry, in turn), which regenerate at every draw and
// whose extents the host never keeps. The "AfterEveryChange" case opens every entity for write
// before each selection, so that nothing kept can be used. Every case runs five interleaved
// repetitions; the program prints the fastest of each as a ratio to its drawing's baseline.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DbCircle.h"
#include "DbEntity.h"
#include "Ge/GeMatrix3d.h"
#include "OdError.h"
#include "RxDynamicLinker.h"
#include "VQNoteBase.h"
#include "VqHost.h"
#include "note_samples.h"

namespace {

constexpr int kSide = 316;  // 316 x 316 = 99,856 entities, plus a few more to reach 100,000
constexpr int kCount = 100000;
constexpr double kPitch = 10.0;

enum class Kind { kCircles, kNotes };
const char* kindName(Kind k) {
  return k == Kind::kCircles ? "Circles" : "Notes";
}

// The module, loaded through the platform's dynamic linker as the viewer loads it.
bool loadModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&VQNoteBase::desc), &info) || !info.dli_fname) return false;
  try {
    return !odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull();
  } catch (const OdError&) {
    return false;
  }
}

// The entity at grid cell i: a circle of radius 3, or the next note sample moved there.
OdDbEntityPtr entityAt(Kind kind, int i) {
  const OdGePoint3d at((i % kSide) * kPitch, (i / kSide) * kPitch, 0);
  if (kind == Kind::kCircles) {
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(at);
    c->setRadius(3.0);
    return OdDbEntityPtr(c);
  }
  static const std::vector<NoteSample> rows = noteSamplesWithGeometry();
  OdDbEntityPtr p = rows[static_cast<size_t>(i) % rows.size()].make();
  // The samples lie within some 60 units of the origin: scaled down to fit a cell.
  OdGeMatrix3d scale, move;
  scale.setToScaling(0.05);
  move.setToTranslation(at.asVector());
  p->transformBy(move * scale);
  return p;
}

// The two drawings, both in one host; the one of the benchmark running is made current.
OdDbDatabase* drawing(Kind kind) {
  static std::map<Kind, OdDbDatabasePtr> drawings;
  OdDbDatabasePtr& db = drawings[kind];
  if (db.isNull()) {
    db = vqHostNewDatabase();
    for (int i = 0; i < kCount; ++i) db->addEntity(entityAt(kind, i).get(), db->getModelSpaceId());
  }
  vqHostSetCurrentDatabase(db.get());
  return db.get();
}

void extentsLoop(benchmark::State& state, Kind kind) {
  OdDbDatabase* db = drawing(kind);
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

// A crossing window of the given size (in grid cells) in the middle of the grid, optionally
// in a UCS turned by 30 degrees about the grid's middle, optionally after every entity was
// opened for write (which outdates every extents the host keeps).
void crossing(benchmark::State& state, Kind kind, double cells, bool turned,
              bool touchEveryEntity) {
  OdDbDatabase* db = drawing(kind);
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

struct Case {
  const char* name;
  double cells;
  bool turned;
  bool touchEveryEntity;
};
const Case kCases[] = {
    {"CrossingSmallWindow", 10, false, false},
    {"CrossingHalfTheDrawing", kSide / 1.414, false, false},
    {"CrossingWholeDrawing", kSide * 2.0, false, false},
    {"CrossingTurnedUcs", 100, true, false},
    {"CrossingHalfTheDrawingAfterEveryChange", kSide / 1.414, false, true},
};

double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ComputeStatistics("min", fastest)
      ->ReportAggregatesOnly(true);
}

void registerAll() {
  for (Kind kind : {Kind::kCircles, Kind::kNotes}) {
    const std::string prefix = std::string(kindName(kind)) + "/";
    configure(benchmark::RegisterBenchmark(
        (prefix + "ExtentsLoop").c_str(), [kind](benchmark::State& st) { extentsLoop(st, kind); }));
    for (const Case& c : kCases)
      configure(
          benchmark::RegisterBenchmark((prefix + c.name).c_str(), [kind, c](benchmark::State& st) {
            crossing(st, kind, c.cells, c.turned, c.touchEveryEntity);
          }));
  }
}

// The console output, plus the fastest repetition of each benchmark, kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions run in a shuffled order, so that other work on the machine does not fall on
  // one side of a ratio; the command line can turn it off.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vqHostReset();
  if (!loadModule()) {
    std::fprintf(stderr, "crossing_selection: the note module did not load\n");
    return 1;
  }
  // Both drawings are built before anything is timed.
  drawing(Kind::kCircles);
  drawing(Kind::kNotes);
  registerAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  for (Kind kind : {Kind::kCircles, Kind::kNotes}) {
    const std::string prefix = std::string(kindName(kind)) + "/";
    auto base = reporter.times.find(prefix + "ExtentsLoop");
    if (base == reporter.times.end() || base->second <= 0) {
      std::printf("\n%s: no baseline measured (run %sExtentsLoop too for the ratios)\n",
                  kindName(kind), prefix.c_str());
      continue;
    }
    std::printf("\n%s: time relative to one extents pass over the %d entities:\n", kindName(kind),
                kCount);
    for (const Case& c : kCases) {
      auto t = reporter.times.find(prefix + c.name);
      if (t != reporter.times.end())
        std::printf("  %-44s %6.2f x\n", c.name, t->second / base->second);
    }
  }
  return 0;
}
