// Invariants that hold for every note class with geometry: moving and moving back, and four
// quarter turns, give back the same extents and grips; a translation moves extents and grips
// by the vector and a quarter turn turns the grips. One sample per registered note class; a
// new class joins by one row in kSamples, and a registered class without a row fails.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "RxObject.h"
#include "VQNoteArrow.h"
#include "VQNoteBase.h"
#include "VQNoteLine.h"
#include "VQNoteText.h"
#include "note_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

struct NoteSample {
  const char* className;
  // A note of the class in no database, away from the origin and not axis-aligned; null for a
  // class that has no geometry of its own.
  std::function<OdDbEntityPtr()> make;
  // Whether the class reports geometric extents (the text notes add nothing to a box).
  bool reportsExtents = true;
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
    {"VQNoteText",
     [] {
       VQNoteTextPtr p = VQNoteText::createObject();
       p->SetText(L"Check\r\nthis wall");
       p->SetTextPosition(OdGePoint3d(12, -7, 3));
       p->SetRotation(0.4);
       p->SetTextSize(12.0);
       return OdDbEntityPtr(p);
     },
     false},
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
    // A class without extents leaves the caller's empty box as it was.
    ASSERT_EQ(before.extents.isValidExtents(), GetParam().reportsExtents);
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

TEST_P(NoteInvariantTest, MirrorTwiceInAPlane) {
  const OdGePlane plane(OdGePoint3d(3, -8, 0), OdGeVector3d(1, 2, 0));
  const OdGeMatrix3d mirror = OdGeMatrix3d::mirroring(plane);
  ASSERT_EQ(note->transformBy(mirror), eOk);
  ASSERT_EQ(note->transformBy(mirror), eOk);
  EXPECT_TRUE(sameShape(before, shapeOf(note.get()), 1e-9));
}

TEST_P(NoteInvariantTest, QuarterTurnTurnsTheGrips) {
  const OdGeMatrix3d quarter =
      OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis, OdGePoint3d(-2, 5, 0));
  ASSERT_EQ(note->transformBy(quarter), eOk);
  const std::vector<OdGePoint3d> after = gripPositions(note.get());
  ASSERT_EQ(after.size(), before.grips.size());
  for (size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pointsNear(quarter * before.grips[i], after[i], 1e-9));
  }
}

}  // namespace
