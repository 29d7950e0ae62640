// Counting stand-ins for host calls; see test_services_shim.h.
#include "test_services_shim.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace hostshim {
namespace {

// Host functions defined here take the place of the library's own: each adds one to its counter,
// then forwards the call to the real definition, so tests can count calls and still get true
// results. Variable reads and point transformations can be made to fail before they reach the
// library. The counters, the override and the flag are globals that keep their values until
// reset() runs.
Counts g_counts;
GetVarOverride g_getVarOverride;
bool g_transFails = false;

// The host library's own function behind a stand-in (looked up once by its linker name).
template <class Fn>
Fn realFunction(const char* linkerName) {
  void* p = dlsym(RTLD_NEXT, linkerName);
  if (!p) {
    std::fprintf(stderr, "host call %s not found behind the test stand-in\n", linkerName);
    std::abort();
  }
  return reinterpret_cast<Fn>(p);
}

bool sameNameNoCase(const OdChar* a, const OdChar* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::towupper(static_cast<std::wint_t>(*a)) != std::towupper(static_cast<std::wint_t>(*b)))
      return false;
  // The loop ends when either name does, so equality here means both ended: "AB" against "ABC"
  // compares 0 with 'C' and fails.
  return *a == *b;
}

}  // namespace

// The reference is to the live counters, so one kept by a test follows later calls and drops to
// zero on reset().
const Counts& counts() {
  return g_counts;
}

void reset() {
  g_counts = Counts();
  g_getVarOverride = nullptr;
  g_transFails = false;
}

void setGetVarOverride(GetVarOverride fn) {
  g_getVarOverride = std::move(fn);
}
void setTransFails(bool fail) {
  g_transFails = fail;
}

GetVarOverride failReading(const OdChar* name) {
  // The name is copied because the returned function may outlive the caller's buffer.
  std::wstring wanted(name);
  return [wanted](const OdChar* asked, resbuf*, int& rc) {
    if (!sameNameNoCase(asked, wanted.c_str())) return false;
    rc = RTERROR;
    return true;
  };
}

}  // namespace hostshim

int yxedGetVar(const OdChar* name, resbuf* result) {
  static auto real =
      hostshim::realFunction<int (*)(const OdChar*, resbuf*)>("_Z10yxedGetVarPKwP6resbuf");
  ++hostshim::g_counts.getVar;
  // An override that returns true without setting rc reports an error; one that returns false lets
  // the real read go ahead.
  int rc = RTERROR;
  if (hostshim::g_getVarOverride && hostshim::g_getVarOverride(name, result, rc)) return rc;
  return real(name, result);
}

int yxedSetVar(const OdChar* name, const resbuf* value) {
  static auto real =
      hostshim::realFunction<int (*)(const OdChar*, const resbuf*)>("_Z10yxedSetVarPKwPK6resbuf");
  ++hostshim::g_counts.setVar;
  return real(name, value);
}

int yxedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp,
              double result[3]) {
  static auto real =
      hostshim::realFunction<int (*)(const double*, const resbuf*, const resbuf*, int, double*)>(
          "_Z9yxedTransPKdPK6resbufS3_iPd");
  ++hostshim::g_counts.trans;
  // A forced failure is still counted, and result stays unwritten.
  if (hostshim::g_transFails) return RTERROR;
  return real(pt, from, to, disp, result);
}

int yxedSSGet(const OdChar* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss) {
  static auto real =
      hostshim::realFunction<int (*)(const OdChar*, const void*, const void*, const resbuf*,
                                     OdInt32*)>("_Z9yxedSSGetPKwPKvS2_PK6resbufPi");
  ++hostshim::g_counts.ssGet;
  return real(mode, pt1, pt2, filter, ss);
}

int yxedSSLength(const ads_name ss, OdInt32* len) {
  static auto real =
      hostshim::realFunction<int (*)(const OdInt32*, OdInt32*)>("_Z12yxedSSLengthPKiPi");
  ++hostshim::g_counts.ssLength;
  return real(ss, len);
}

int yxedCoordFromPixelToWorld(const CPoint& pixel, double world[3]) {
  static auto real = hostshim::realFunction<int (*)(const CPoint&, double*)>(
      "_Z25yxedCoordFromPixelToWorldRK6CPointPd");
  ++hostshim::g_counts.pixelToWorld;
  return real(pixel, world);
}
