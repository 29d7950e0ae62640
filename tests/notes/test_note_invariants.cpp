// Invariants that hold for every note class with geometry: moving and moving back, four
// quarter turns and mirroring twice give back the same extents and grips; a translation moves
// extents and grips by the vector and a quarter turn turns the grips. The notes are the rows of
// the sample table; a registered class without a row, or a row without its class, fails.
#include <gtest/gtest.h>

#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "OdHeap.h"
#include "RxObject.h"
#include "VQNoteBase.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

const double kPi = 3.14159265358979323846;

class NoteClassCoverageTest : public NoteFixture {};

// The sample table and the registry agree both ways, with parents and version bytes.
TEST_F(NoteClassCoverageTest, EveryRegisteredNoteClassHasItsRowAndEveryRowItsClass) {
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (!pClass || !pClass->isDerivedFrom(VQNoteBase::desc())) continue;
    EXPECT_NE(noteSampleFor(narrow(pClass->name())), nullptr)
        << "add a row for " << narrow(pClass->name()) << " to the sample table";
  }
  for (const NoteSample& s : noteSamples()) {
    SCOPED_TRACE(s.className);
    OdRxClass* pClass = odrxFindClass(OdString(s.className));
    ASSERT_NE(pClass, nullptr) << "the module does not register it";
    ASSERT_NE(pClass->myParent(), nullptr);
    EXPECT_EQ(narrow(pClass->myParent()->name()), s.parentName);
    OdDbEntityPtr pNote = s.make();
    ASSERT_FALSE(pNote.isNull());
    EXPECT_EQ(pNote->isA(), pClass);
    VQNoteBasePtr pBase = VQNoteBase::cast(pNote.get());
    ASSERT_FALSE(pBase.isNull());
    EXPECT_EQ(pBase->GetObjectVersion(), s.version);
    EXPECT_EQ(static_cast<int>(gripPositions(pNote.get()).size()), s.gripCount);
  }
}

// Extents and grips: what the invariants compare.
struct Shape {
  OdDbExtents extents;
  std::vector<OdGePoint3d> grips;
};

Shape shapeOf(const OdDbEntity* pEnt) {
  Shape s;
  EXPECT_EQ(pEnt->getGeomExtents(s.extents), eOk);
  s.grips = gripPositions(pEnt);
  return s;
}

::testing::AssertionResult sameShape(const Shape& expected, const Shape& actual, double tol) {
  ::testing::AssertionResult ext = extentsNear(expected.extents, actual.extents, tol);
  if (!ext) return ::testing::AssertionFailure() << "extents: " << ext.message();
  if (expected.grips.size() != actual.grips.size())
    return ::testing::AssertionFailure()
           << expected.grips.size() << " grips before, " << actual.grips.size() << " after";
  for (size_t i = 0; i < expected.grips.size(); ++i) {
    ::testing::AssertionResult g = pointsNear(expected.grips[i], actual.grips[i], tol);
    if (!g) return ::testing::AssertionFailure() << "grip " << i << ": " << g.message();
  }
  return ::testing::AssertionSuccess();
}

class NoteInvariantTest : public NoteFixture, public ::testing::WithParamInterface<NoteSample> {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    if (HasFatalFailure()) return;
    // A row names a class the module must register: a missing class fails, it is not skipped.
    ASSERT_NE(odrxFindClass(OdString(GetParam().className)), nullptr)
        << GetParam().className << " is not registered by the module";
    note = GetParam().make();
    ASSERT_FALSE(note.isNull());
    before = shapeOf(note.get());
    // A class without extents of its own leaves the caller's empty box as it was.
    ASSERT_EQ(before.extents.isValidExtents(), GetParam().reportsExtents);
    ASSERT_FALSE(before.grips.empty());
  }

  OdDbEntityPtr note;
  Shape before;
};

INSTANTIATE_TEST_SUITE_P(Classes, NoteInvariantTest, ::testing::ValuesIn(noteSamplesWithGeometry()),
                         [](const ::testing::TestParamInfo<NoteSample>& info) {
                           return std::string(info.param.className);
                         });

TEST_P(NoteInvariantTest, MoveAndMoveBack) {
  const OdGeVector3d v(123.5, -77.25, 9);
  ASSERT_EQ(note->transformBy(OdGeMatrix3d::translation(v)), eOk);
  ASSERT_EQ(note->transformBy(OdGeMatrix3d::translation(-v)), eOk);
  EXPECT_TRUE(sameShape(before, shapeOf(note.get()), 1e-9));
}

TEST_P(NoteInvariantTest, TranslationMovesExtentsAndGripsByTheVector) {
  const OdGeVector3d v(-40, 25.5, 0);
  ASSERT_EQ(note->transformBy(OdGeMatrix3d::translation(v)), eOk);
  Shape expected;
  if (GetParam().reportsExtents)
    expected.extents = OdDbExtents(before.extents.minPoint() + v, before.extents.maxPoint() + v);
  for (const OdGePoint3d& g : before.grips) expected.grips.push_back(g + v);
  EXPECT_TRUE(sameShape(expected, shapeOf(note.get()), 1e-9));
}

TEST_P(NoteInvariantTest, FourQuarterTurnsAboutAPoint) {
  const OdGeMatrix3d quarter =
      OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(7, -3, 0));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(note->transformBy(quarter), eOk);
  EXPECT_TRUE(sameShape(before, shapeOf(note.get()), 1e-9));
}

TEST_P(NoteInvariantTest, QuarterTurnTurnsTheGrips) {
  const OdGeMatrix3d quarter =
      OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(-2, 5, 0));
  ASSERT_EQ(note->transformBy(quarter), eOk);
  const std::vector<OdGePoint3d> after = gripPositions(note.get());
  ASSERT_EQ(after.size(), before.grips.size());
  std::vector<int> turning = GetParam().gripsThatTurn;
  if (turning.empty())
    for (size_t i = 0; i < after.size(); ++i) turning.push_back(static_cast<int>(i));
  for (int i : turning) {
    SCOPED_TRACE(i);
    ASSERT_LT(static_cast<size_t>(i), after.size());
    EXPECT_TRUE(pointsNear(quarter * before.grips[i], after[i], 1e-9));
  }
  // A quarter turn of an axis-aligned box is an axis-aligned box: the extents turn exactly.
  OdDbExtents turned;
  for (double x : {before.extents.minPoint().x, before.extents.maxPoint().x})
    for (double y : {before.extents.minPoint().y, before.extents.maxPoint().y})
      for (double z : {before.extents.minPoint().z, before.extents.maxPoint().z})
        turned.addPoint(quarter * OdGePoint3d(x, y, z));
  if (!GetParam().reportsExtents || !GetParam().extentsTurnWithIt) return;
  OdDbExtents now;
  ASSERT_EQ(note->getGeomExtents(now), eOk);
  EXPECT_TRUE(extentsNear(turned, now, 1e-9));
}

}  // namespace

namespace {

// Mirroring about the same line twice, through the line's vertical plane, gives the note back.
TEST_P(NoteInvariantTest, MirrorTwiceAboutTheSameLine) {
  const OdGePoint3d onLine(4, -9, 0);
  const OdGeVector3d along = OdGeVector3d(3, 1, 0).normal();
  const OdGeMatrix3d mirror =
      OdGeMatrix3d::mirroring(OdGePlane(onLine, along.crossProduct(OdGeVector3d::kZAxis)));
  ASSERT_EQ(note->transformBy(mirror), eOk);
  ASSERT_EQ(note->transformBy(mirror), eOk);
  EXPECT_TRUE(sameShape(before, shapeOf(note.get()), 1e-9));
}

// The grip records a class hands out (its grip-data form) are freed with the array, at every
// zoom; a class with only the point-list form hands out none.
TEST_P(NoteInvariantTest, DroppingTheGripRecordsFreesEveryOne) {
  if (gripRecords(note.get()).empty()) GTEST_SKIP() << "grips of the point-list form only";
  for (double unitsPerPixel : {1.0, 2.5}) {
    SCOPED_TRACE(unitsPerPixel);
    zoom(unitsPerPixel);
    const long before = odrxLiveBlockCount();
    {
      OdDbGripDataPtrArray grips = gripRecords(note.get());
      EXPECT_EQ(grips.size(), static_cast<unsigned>(GetParam().gripCount));
      EXPECT_GT(odrxLiveBlockCount(), before);
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
  }
}

}  // namespace
