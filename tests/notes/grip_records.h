// Checking the grip records a note hands out (its grip-data form) against what a test expects.
#pragma once

#include <functional>
#include <vector>

#include "DbEntity.h"
#include "DbGripData.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdString.h"

// The grip records the entity hands out for a view it must not depend on (an odd pixel size,
// glyph size, view direction and flags); a test failure when it refuses.
OdDbGripDataPtrArray gripRecordsForAnyView(const OdDbEntity* pEnt);

// One expected record: where it is, its glyph, and the edges a square-and-edges glyph draws.
struct ExpectedGrip {
  OdGePoint3d point;
  int glyphKind;
  std::vector<OdGeVector3d> edges = {};
};

// Each record is the module's record type, carries its index as application data, lies at
// the expected point, and has the expected glyph, the glyph's draw function and edges.
void expectGripRecords(const OdDbGripDataPtrArray& grips,
                       const std::vector<ExpectedGrip>& expected);

// Grip numbers as moveGripPointsAt takes them: the records' application data.
OdDbVoidPtrArray gripNumbers(const std::vector<int>& numbers);

// Puts into the interaction record what an earlier drag of another note may have left there,
// and returns its matrix.
OdGeMatrix3d leaveAStaleTurnRecord();
// After a grip move of a note in no database: a turn leaves the note's id and the turn's
// matrix pending; any other move leaves the stale record as it was.
void expectTurnRecord(bool turned, const OdString& noteId, const OdGeMatrix3d& turn,
                      const OdGeMatrix3d& stale);

// Runs a grip move of a note in a database twice, with another note's turn recorded and pending
// and with it not pending: either way the move leaves the pending flag as it was, and the
// record names the moved note when the move turns it. `move` opens the note and moves it.
void expectThePendingFlagKept(bool turns, const OdString& noteId,
                              const std::function<void()>& move);
