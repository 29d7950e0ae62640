// Recording stand-ins for two hatch operations; see test_fill_spy.h.
#include "test_fill_spy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace hatchspy {
namespace {

Calls* g_pCalls = nullptr;

template <class Fn>
Fn realFunction(const char* linkerName) {
  void* p = dlsym(RTLD_NEXT, linkerName);
  if (!p) {
    std::fprintf(stderr, "platform operation %s not found behind the test stand-in\n", linkerName);
    std::abort();
  }
  return reinterpret_cast<Fn>(p);
}

}  // namespace

Recording::Recording() {
  // Starting a new Recording discards the calls of an earlier one, so use one at a time.
  delete g_pCalls;
  g_pCalls = new Calls();
}

Recording::~Recording() {
  delete g_pCalls;
  g_pCalls = nullptr;
}

const Calls& Recording::calls() const {
  return *g_pCalls;
}

}  // namespace hatchspy

void OdDbHatch::appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices,
                           const OdGeDoubleArray& bulges) {
  typedef void (*Fn)(OdDbHatch*, OdInt32, const OdGePoint2dArray&, const OdGeDoubleArray&);
  // Looked up once, on the first call. The mangled name must match the signature exactly, or
  // realFunction aborts.
  static Fn real = hatchspy::realFunction<Fn>(
      "_ZN9OdDbHatch10appendLoopEiRK7OdArrayI11OdGePoint2d18OdObjectsAllocatorIS1_EERKS0_IdS2_"
      "IdEE");
  if (hatchspy::g_pCalls) {
    hatchspy::Loop loop;
    loop.type = loopType;
    loop.vertices.assign(vertices.begin(), vertices.end());
    loop.bulges.assign(bulges.begin(), bulges.end());
    hatchspy::g_pCalls->hatches.push_back(this);
    hatchspy::g_pCalls->loops.push_back(loop);
  }
  // Forwarded whether or not calls are recorded, so the hatch still gets its loop.
  real(this, loopType, vertices, bulges);
}

void OdDbHatch::setPattern(HatchPatternType patType, const OdString& patName) {
  typedef void (*Fn)(OdDbHatch*, HatchPatternType, const OdString&);
  static Fn real =
      hatchspy::realFunction<Fn>("_ZN9OdDbHatch10setPatternENS_16HatchPatternTypeERK8OdString");
  if (hatchspy::g_pCalls) hatchspy::g_pCalls->patterns.push_back({patType, patName});
  real(this, patType, patName);
}
