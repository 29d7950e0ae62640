// Checking the grip records a note hands out (its grip-data form) against what a test expects.
#pragma once

#include <vector>

#include "DbGripData.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"

// One expected record: where it is, its glyph, and the edges a square-and-edges glyph draws.
struct ExpectedGrip {
  OdGePoint3d point;
  int glyphKind;
  std::vector<OdGeVector3d> edges = {};
};

// Each record is the module's record type, carries its index as application data, lies at
// the expected point, and has the expected glyph, the glyph's draw function and edges.
void expectGripRecords(const OdDbGripDataPtrArray& grips, const std::vector<ExpectedGrip>& expected);
