// A record of the loops and patterns that hatches are given, so that tests can see the loops
// of the temporary hatch a note fills with (the hatch itself closes every loop when it draws,
// so a loop's closing vertex does not show in the drawing). The test program defines the two
// hatch operations itself; the dynamic linker binds every call to them, and each records the
// call while a Recording is alive and forwards to the platform's own operation.
#pragma once

#include <vector>

#include "DbHatch.h"

namespace hatchspy {

struct Loop {
  OdInt32 type;
  std::vector<OdGePoint2d> vertices;
  std::vector<double> bulges;
};

struct Pattern {
  OdDbHatch::HatchPatternType type;
  OdString name;
};

struct Calls {
  std::vector<const OdDbHatch*> hatches;  // the hatch of each loop, in call order
  std::vector<Loop> loops;
  std::vector<Pattern> patterns;
};

class Recording {
 public:
  Recording();
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  const Calls& calls() const;
};

}  // namespace hatchspy
