// What every benchmark program of the project shares: the host and the module started as the
// viewer starts them, the fastest of the repetitions, a reporter that keeps those times for the
// ratios printed after the run, and repetitions run in a shuffled order.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "OdError.h"
#include "OdString.h"
#include "RxDynamicLinker.h"
#include "VqHost.h"

// ASCII of a text for messages (other characters as '?').
inline std::string benchNarrow(const OdString& text) {
  std::string out;
  for (OdChar ch : text.str()) out += (ch >= 0 && ch < 128) ? static_cast<char>(ch) : '?';
  return out;
}

// A fresh host with one drawing (into db) at the zoom, and the module that holds
// symbolInModule loaded through the platform's dynamic linker, as the viewer loads it. An
// error text, empty on success.
inline std::string benchStartHost(OdDbDatabasePtr& db, double unitsPerPixel, void* symbolInModule) {
  vqHostReset();
  db = vqHostNewDatabase();
  if (!vqHostSetZoom(unitsPerPixel)) return "the host refused the zoom";
  Dl_info info;
  if (!dladdr(symbolInModule, &info) || !info.dli_fname) return "cannot find the module library";
  try {
    if (odrxDynamicLinker()->loadModule(OdString(info.dli_fname)).isNull())
      return "the module did not load";
  } catch (const OdError& err) {
    return "cannot load the module: " + benchNarrow(err.description());
  }
  return std::string();
}

// The fastest of the repetitions: other work on the machine only ever adds time, so the
// minimum is the steadiest estimate of what the code costs.
inline double benchFastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// The console output, plus the fastest time of each case ("BM_Name/args") for the ratios: the
// processor time, which other work on a shared machine does not stretch as it does the clock.
class BenchRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[key(r)] = r.GetAdjustedCPUTime();
    }
  }
  static std::string key(const Run& r) { return r.run_name.function_name + "/" + r.run_name.args; }
  // The time of a case by name and argument; 0 when it was not measured.
  double time(const std::string& name, long arg) const {
    auto it = times.find(name + "/" + std::to_string(arg));
    return it == times.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> times;
};

// Repetitions of all benchmarks in a shuffled order, so that a spell of other work on the
// machine does not fall on one side of a pair; the command line can turn it off. Rewrites
// argc/argv (storage keeps the new argument list alive).
inline void benchInterleave(int& argc, char**& argv, std::vector<char*>& storage) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  storage.assign(argv, argv + argc);
  storage.insert(storage.begin() + 1, interleave);
  argc = static_cast<int>(storage.size());
  storage.push_back(nullptr);
  argv = storage.data();
}
