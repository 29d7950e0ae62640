// Recording stand-ins for two hatch operations; see fill_spy.h.
#include "fill_spy.h"

#include "interpose.h"

namespace hatchspy {
namespace {

Calls* g_pCalls = nullptr;

}  // namespace

Recording::Recording() {
  delete g_pCalls;
  g_pCalls = new Calls();
}

Recording::~Recording() {
  delete g_pCalls;
  g_pCalls = nullptr;
}

const Calls& Recording::calls() const {
  // Valid while the Recording lives; the reference must not be kept past its destruction.
  return *g_pCalls;
}

}  // namespace hatchspy

void OdDbHatch::appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices,
                           const OdGeDoubleArray& bulges) {
  // Looked up once, on the first call, whether or not a Recording is alive.
  static const auto real = interpose::nextMember(&OdDbHatch::appendLoop, "OdDbHatch::appendLoop");
  if (hatchspy::g_pCalls) {
    hatchspy::Loop loop;
    loop.type = loopType;
    loop.vertices.assign(vertices.begin(), vertices.end());
    loop.bulges.assign(bulges.begin(), bulges.end());
    // The address identifies the hatch and must not be followed: a temporary hatch may be gone
    // when the test reads the record.
    hatchspy::g_pCalls->hatches.push_back(this);
    hatchspy::g_pCalls->loops.push_back(loop);
  }
  real(this, loopType, vertices, bulges);
}

void OdDbHatch::setPattern(HatchPatternType patType, const OdString& patName) {
  static const auto real = interpose::nextMember(&OdDbHatch::setPattern, "OdDbHatch::setPattern");
  if (hatchspy::g_pCalls) hatchspy::g_pCalls->patterns.push_back({patType, patName});
  real(this, patType, patName);
}
