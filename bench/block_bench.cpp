// Drawing through block references and importing DXF, each against a baseline measured in the
// same run.
//
// Drawing: 10,000 lines drawn directly into a recording context (the baseline), then the same
// lines held by a block and drawn through one reference (moved, turned and scaled), and through
// an array of 100 references of 100 lines each. Importing: a DXF of 10,000 lines split into its
// items by the platform's reader alone (the baseline), then imported whole. The program prints
// each time as a ratio to its baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "DbBlockReference.h"
#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbLine.h"
#include "Gi/GiRecorder.h"
#include "RxInit.h"
#include "VqDxfImport.h"

namespace {

constexpr int kLines = 10000;

struct Drawing {
  OdDbDatabasePtr db;
  OdDbObjectId all;    // a block of every line
  OdDbObjectId small;  // a block of the first 100
  std::vector<OdDbEntityPtr> loose;
};

OdDbLinePtr line(int i) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(OdGePoint3d(i % 100, i / 100, 0));
  l->setEndPoint(OdGePoint3d(i % 100 + 0.5, i / 100 + 0.5, 0));
  return l;
}

const Drawing& drawing() {
  static Drawing d = [] {
    odrxInitialize();
    Drawing r;
    r.db = OdDbDatabase::createObject();
    r.all = r.db->addBlock(OD_T("ALL"));
    r.small = r.db->addBlock(OD_T("SMALL"));
    for (int i = 0; i < kLines; ++i) {
      r.db->addEntity(line(i).get(), r.all);
      if (i < 100) r.db->addEntity(line(i).get(), r.small);
      r.loose.push_back(OdDbEntityPtr(line(i)));
    }
    return r;
  }();
  return d;
}

void BM_LinesDirect(benchmark::State& state) {
  const Drawing& d = drawing();
  for (auto _ : state) {
    OdGiRecorder rec;
    for (const OdDbEntityPtr& e : d.loose) rec.draw(e.get());
    benchmark::DoNotOptimize(rec.size());
  }
}
BENCHMARK(BM_LinesDirect)->Unit(benchmark::kMillisecond);

void BM_LinesThroughOneReference(benchmark::State& state) {
  const Drawing& d = drawing();
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(d.all);
  ref->setPosition(OdGePoint3d(10, 20, 0));
  ref->setRotation(0.3);
  ref->setScaleFactors(2, 2, 1);
  for (auto _ : state) {
    OdGiRecorder rec;
    rec.draw(ref.get());
    benchmark::DoNotOptimize(rec.size());
  }
}
BENCHMARK(BM_LinesThroughOneReference)->Unit(benchmark::kMillisecond);

void BM_LinesThroughAnArrayOfReferences(benchmark::State& state) {
  const Drawing& d = drawing();
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(d.small);
  ref->setArray(10, 10, 100, 100);
  for (auto _ : state) {
    OdGiRecorder rec;
    rec.draw(ref.get());
    benchmark::DoNotOptimize(rec.size());
  }
}
BENCHMARK(BM_LinesThroughAnArrayOfReferences)->Unit(benchmark::kMillisecond);

const std::string& dxfOfLines() {
  static const std::string text = [] {
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kLines; ++i)
      t += "0\nLINE\n8\n0\n10\n" + std::to_string(i % 100) + "\n20\n" + std::to_string(i / 100) +
           "\n30\n0\n11\n" + std::to_string(i % 100 + 0.5) + "\n21\n" +
           std::to_string(i / 100 + 0.5) + "\n31\n0\n";
    return t + "0\nENDSEC\n0\nEOF\n";
  }();
  return text;
}

void BM_DxfItemsOnly(benchmark::State& state) {
  const std::string& text = dxfOfLines();
  for (auto _ : state) {
    OdDbDxfTextReaderPtr r = OdDbDxfTextReader::createObject(nullptr);
    benchmark::DoNotOptimize(r->setText(text));
  }
}
BENCHMARK(BM_DxfItemsOnly)->Unit(benchmark::kMillisecond);

void BM_DxfImport(benchmark::State& state) {
  const std::string& text = dxfOfLines();
  for (auto _ : state) {
    OdDbDatabasePtr db = vqImportDxf(text, OD_T("bench.dxf"));
    benchmark::DoNotOptimize(db.get());
  }
}
BENCHMARK(BM_DxfImport)->Unit(benchmark::kMillisecond);

// The console output, plus each benchmark's time (its median with repetitions).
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
  drawing();
  dxfOfLines();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::map<std::string, double> t = reporter.times();
  const struct {
    const char* name;
    const char* baseline;
  } rows[] = {{"BM_LinesThroughOneReference", "BM_LinesDirect"},
              {"BM_LinesThroughAnArrayOfReferences", "BM_LinesDirect"},
              {"BM_DxfImport", "BM_DxfItemsOnly"}};
  std::printf("\nTime relative to the baseline of the same run:\n");
  for (const auto& row : rows) {
    auto a = t.find(row.name), b = t.find(row.baseline);
    if (a == t.end() || b == t.end() || b->second <= 0) continue;
    std::printf("  %-38s %6.2f x %s\n", row.name, a->second / b->second, row.baseline);
  }
  return 0;
}
