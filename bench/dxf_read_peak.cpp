// The resident peak of a DXF read against what the read drawing holds, both measured in this
// run: dxf_read_peak FILE [MODULE]. The peak is the resident high-water mark from the start of
// the read (reset through /proc/self/clear_refs); what the drawing holds is the resident memory
// that stays with the loaded database once the allocator has given back what it no longer
// uses. With MODULE, the note module is loaded first, so notes become notes, not proxies.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "OdError.h"
#include "RxDynamicLinker.h"
#include "RxInit.h"
#include "VqDxfImport.h"

namespace {

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: dxf_read_peak FILE [MODULE]\n");
    return 2;
  }
  odrxInitialize();
  if (argc == 3 && odrxDynamicLinker()->loadModule(OdString::fromUtf8(argv[2])).isNull()) {
    std::fprintf(stderr, "dxf_read_peak: cannot load %s\n", argv[2]);
    return 1;
  }
  malloc_trim(0);
  const long before = statusKb("VmRSS:");
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  try {
    const auto t0 = std::chrono::steady_clock::now();
    VqDxfImportReport report;
    // No bound on the size (as an earlier import had), so that any file can be compared.
    VqDxfLimits limits;
    limits.maxBytes = limits.maxItems = SIZE_MAX;
    OdDbDatabasePtr db = vqImportDxfFile(argv[1], &report, limits);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long peak = statusKb("VmHWM:") - before;
    malloc_trim(0);
    const long held = statusKb("VmRSS:") - before;
    std::printf("%s: %d entities, read in %.2f s, peak %ld KB, drawing %ld KB, ratio %.2f\n",
                argv[1], report.importedCount(), seconds, peak, held,
                held > 0 ? double(peak) / double(held) : 0.0);
  } catch (const OdError& e) {
    std::fprintf(stderr, "dxf_read_peak: %s\n", e.what());
    return 1;
  }
  return 0;
}
