// Counting stand-ins for host calls; see services_shim.h.
#include "services_shim.h"

#include <cwctype>
#include <string>

#include "interpose.h"

namespace hostshim {
namespace {

Counts g_counts;
GetVarOverride g_getVarOverride;
bool g_transFails = false;

bool sameNameNoCase(const OdChar* a, const OdChar* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::towupper(static_cast<std::wint_t>(*a)) != std::towupper(static_cast<std::wint_t>(*b)))
      return false;
  // The loop stops at the first terminator, so the names match only if both ended there: "ABC"
  // against "ABCD" compares 0 with 'D' and fails.
  return *a == *b;
}

}  // namespace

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
  // Copied into the closure, so the override may outlive the caller's string.
  std::wstring wanted(name);
  return [wanted](const OdChar* asked, resbuf*, int& rc) {
    // False leaves the call unanswered, and yxedGetVar forwards it to the host.
    if (!sameNameNoCase(asked, wanted.c_str())) return false;
    rc = RTERROR;
    return true;
  };
}

}  // namespace hostshim

int yxedGetVar(const OdChar* name, resbuf* result) {
  static const auto real = interpose::next(&yxedGetVar, "yxedGetVar");
  // Counted before the override is asked, so a read that is made to fail still counts as a call.
  ++hostshim::g_counts.getVar;
  // An override that answers without setting rc therefore fails the read.
  int rc = RTERROR;
  if (hostshim::g_getVarOverride && hostshim::g_getVarOverride(name, result, rc)) return rc;
  return real(name, result);
}

int yxedSetVar(const OdChar* name, const resbuf* value) {
  static const auto real = interpose::next(&yxedSetVar, "yxedSetVar");
  ++hostshim::g_counts.setVar;
  return real(name, value);
}

int yxedTrans(const double pt[3], const resbuf* from, const resbuf* to, int disp,
              double result[3]) {
  static const auto real = interpose::next(&yxedTrans, "yxedTrans");
  ++hostshim::g_counts.trans;
  // Returns before the host is reached, which is what leaves result untouched; the call has been
  // counted by then.
  if (hostshim::g_transFails) return RTERROR;
  return real(pt, from, to, disp, result);
}

int yxedSSGet(const OdChar* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss) {
  static const auto real = interpose::next(&yxedSSGet, "yxedSSGet");
  ++hostshim::g_counts.ssGet;
  return real(mode, pt1, pt2, filter, ss);
}

int yxedSSLength(const ads_name ss, OdInt32* len) {
  static const auto real = interpose::next(&yxedSSLength, "yxedSSLength");
  ++hostshim::g_counts.ssLength;
  return real(ss, len);
}

int yxedCoordFromPixelToWorld(const CPoint& pixel, double world[3]) {
  static const auto real = interpose::next(&yxedCoordFromPixelToWorld, "yxedCoordFromPixelToWorld");
  ++hostshim::g_counts.pixelToWorld;
  return real(pixel, world);
}
