// Invariants that hold for every note class with geometry: moving and moving back, and four
// quarter turns, give back the same extents and grips; a translation moves extents and grips
// by the vector and a quarter turn turns the grips. One sample per registered note class; a
// new class joins by one row in kSamples, and a registered class without a row fails.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Ge/GeMatrix3d.h"
#include "RxObject.h"
#include "VQNoteArrow.h"
#include "VQNoteBase.h"
#include "VQNoteCloudLine.h"
#include "VQNoteHandDrawLine.h"
#include "VQNoteLine.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

struct NoteSample {
  const char* className;
  // A note of the class in no database, away from the origin and not axis-aligned; null for a
  // class that has no geometry of its own.
  std::function<OdDbEntityPtr()> make;
  // The grips that a turn of the note turns with it; empty: all of them. A note whose frame
  // stays aligned with the axes gets a new frame instead, and only its centre turns.
  std::vector<int> gripsThatTurn = {};
};

// Test names and failure messages show the case by its name.
void PrintTo(const NoteSample& s, std::ostream* os) {
  *os << s.className;
}

const NoteSample kSamples[] = {
    {"VQNoteBase", nullptr},
    {"VQNoteLine",
     [] {
       VQNoteLinePtr p = VQNoteLine::createObject();
       p->SetStartPoint(OdGePoint3d(12, -7, 3));
       p->SetEndPoint(OdGePoint3d(53, 21, 3));
       return OdDbEntityPtr(p);
     }},
    {"VQNoteArrow",
     [] {
       VQNoteArrowPtr p = VQNoteArrow::createObject();
       p->SetStartPoint(OdGePoint3d(-30, 40, 0));
       p->SetEndPoint(OdGePoint3d(15, -5, 0));
       p->SetArrowSize(31.0);
       return OdDbEntityPtr(p);
     }},
    {"VQNoteHandDrawLine",
     [] {
       VQNoteHandDrawLinePtr p = VQNoteHandDrawLine::createObject();
       p->SetPointList(OdGePoint3dArray{
           {31, 12, 2}, {40, 19, 2}, {52, 17, 2}, {61, 28, 2}, {57, 41, 2}, {45, 46, 2}});
       return OdDbEntityPtr(p);
     },
     {VQNoteHandDrawLine::kGripMove}},
    {"VQNoteCloudLine",
     [] {
       VQNoteCloudLinePtr p = VQNoteCloudLine::createObject();
       p->SetPointList(OdGePoint3dArray{{-60, 20, 0},
                                        {-48, 14, 0},
                                        {-36, 17, 0},
                                        {-30, 29, 0},
                                        {-37, 40, 0},
                                        {-50, 43, 0},
                                        {-61, 33, 0}});
       p->SetClosed(true);
       return OdDbEntityPtr(p);
     },
     {VQNoteCloudLine::kGripMove}},
};

const NoteSample* sampleFor(const OdString& className) {
  for (const NoteSample& s : kSamples)
    if (className == OdString(s.className)) return &s;
  return nullptr;
}

class NoteClassCoverageTest : public NoteFixture {};

TEST_F(NoteClassCoverageTest, EveryRegisteredNoteClassHasASample) {
  ASSERT_NE(VQNoteBase::desc(), nullptr);
  int noteClasses = 0;
  for (int i = 0; i < odrxNumClasses(); ++i) {
    OdRxClass* pClass = odrxClassAt(i);
    if (!pClass || !pClass->isDerivedFrom(VQNoteBase::desc())) continue;
    ++noteClasses;
    EXPECT_NE(sampleFor(pClass->name()), nullptr)
        << "add a row for " << narrow(pClass->name()) << " to kSamples";
  }
  // And no row names a class that is not registered.
  EXPECT_EQ(noteClasses, static_cast<int>(sizeof kSamples / sizeof kSamples[0]));
  for (const NoteSample& s : kSamples)
    EXPECT_NE(odrxFindClass(OdString(s.className)), nullptr) << s.className;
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
    ASSERT_TRUE(before.extents.isValidExtents());
    ASSERT_FALSE(before.grips.empty());
  }

  OdDbEntityPtr note;
  Shape before;
};

std::vector<NoteSample> samplesWithGeometry() {
  std::vector<NoteSample> out;
  for (const NoteSample& s : kSamples)
    if (s.make) out.push_back(s);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Classes, NoteInvariantTest, ::testing::ValuesIn(samplesWithGeometry()),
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
  OdDbExtents now;
  ASSERT_EQ(note->getGeomExtents(now), eOk);
  EXPECT_TRUE(extentsNear(turned, now, 1e-9));
}

}  // namespace
