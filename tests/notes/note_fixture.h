// Shared fixture of the note tests: a fresh test host (800 x 600 pixels, one drawing unit per
// pixel, world coordinates, a new current database with the note layer), the module loaded
// through the platform's dynamic linker as the viewer loads it, its message filter installed
// and the interaction record back at its defaults.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DbEntity.h"
#include "DbExtents.h"
#include "DbGripData.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "OdString.h"
#include "host_fixture.h"

// Path of the module library this test program runs with.
OdString noteModulePath();
// Loads the module through the dynamic linker (nothing happens when it is loaded); false and a
// test failure when it cannot be loaded.
bool loadNoteModule();
// Unloads it again (its classes are deleted and its filter removed).
bool unloadNoteModule();

class NoteFixture : public HostFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the zoom of the host's view (drawing units per pixel).
  static void zoom(double unitsPerPixel);
  // Adds the entity to a block of the current database (the current space by default).
  OdDbObjectId add(OdDbEntity* pEnt, const OdDbObjectId& blockId = OdDbObjectId::kNull);
  // What the entity's list() prints after the platform entity's own lines, which must come
  // first (a test failure otherwise).
  OdString listingAfterTheEntityLines(OdDbEntity* pEnt);
};

// One class of a note family in the family's table suites: its name in test names and how a
// fresh note of it is made; and the same at a zoom (drawing units per pixel).
template <class NotePtr>
struct NoteKindOf {
  const char* name;
  std::function<NotePtr()> make;
};
template <class NotePtr>
struct NoteKindAtZoom {
  const char* name;
  std::function<NotePtr()> make;
  double unitsPerPixel;
};
template <class NotePtr>
void PrintTo(const NoteKindOf<NotePtr>& kind, std::ostream* os) {
  *os << kind.name;
}
template <class NotePtr>
void PrintTo(const NoteKindAtZoom<NotePtr>& kind, std::ostream* os) {
  *os << kind.name;
}

// The note fixture over a table of cases (a case struct, or a tuple of them).
template <class Case>
class NoteCaseTest : public NoteFixture, public ::testing::WithParamInterface<Case> {};

// The grips an entity offers, in order: the grip-data form where the entity has it, else the
// point form.
std::vector<OdGePoint3d> gripPositions(const OdDbEntity* pEnt);
// The grip records of the grip-data form (empty when the entity has only grip points).
OdDbGripDataPtrArray gripRecords(const OdDbEntity* pEnt);

std::string narrow(const OdString& text);

// gtest predicates with a tolerance and a readable message.
::testing::AssertionResult pointsNear(const OdGePoint3d& expected, const OdGePoint3d& actual,
                                      double tol = 1e-9);
::testing::AssertionResult extentsNear(const OdDbExtents& expected, const OdDbExtents& actual,
                                       double tol = 1e-9);
