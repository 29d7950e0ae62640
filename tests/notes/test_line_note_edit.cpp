// Extents, transformation, accessors and the command-line listing of the line and arrow notes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "DbDatabase.h"
#include "Ge/GeMatrix3d.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "case_name.h"
#include "note_fixture.h"

namespace {

using NoteKind = NoteKindOf<VQNoteLinePtr>;
// Each entry holds a function instead of a note, so every test makes a fresh one while it runs.
// Both return the line pointer type, which lets one test body serve both classes.
const NoteKind kKinds[] = {
    {"Line", [] { return VQNoteLinePtr(VQNoteLine::createObject()); }},
    {"Arrow", [] { return VQNoteLinePtr(VQNoteArrow::createObject()); }},
};

class LineEditTest : public NoteFixture, public ::testing::WithParamInterface<NoteKind> {
 protected:
  // The note returned is in no database, and the setters work on it without its being opened
  // first.
  VQNoteLinePtr make(const OdGePoint3d& from, const OdGePoint3d& to) {
    VQNoteLinePtr pNote = GetParam().make();
    pNote->SetStartPoint(from);
    pNote->SetEndPoint(to);
    return pNote;
  }
};

INSTANTIATE_TEST_SUITE_P(Kinds, LineEditTest, ::testing::ValuesIn(kKinds), CaseName());

TEST_P(LineEditTest, ExtentsHoldZAndNotTheWidthOrTheHead) {
  VQNoteLinePtr pNote = make(OdGePoint3d(0, 0, 5), OdGePoint3d(10, 0, 5));
  // A weight of 30 pixels would widen the box visibly in y if the extents took it into account.
  pNote->SetLineWeight(30.0);
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(0, 0, 5), OdGePoint3d(10, 0, 5)), ext));
}

TEST_P(LineEditTest, ExtentsWidenWhatTheCallerHolds) {
  // Neither point holds all the minima, so each axis has to be sorted on its own: x gives -3 to 4
  // and y -2 to 6. In z the caller's 0 to 10 already covers the note's 1 to 2 and must stay.
  VQNoteLinePtr pNote = make(OdGePoint3d(4, -2, 1), OdGePoint3d(-3, 6, 2));
  OdDbExtents ext(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 10));
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(-3, -2, 0), OdGePoint3d(4, 6, 10)), ext));
}

TEST_P(LineEditTest, ExtentsOfADegenerateLineAreItsPoint) {
  VQNoteLinePtr pNote = make(OdGePoint3d(2, 3, 4), OdGePoint3d(2, 3, 4));
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  // A box without volume still counts as valid, unlike the empty one the test starts with.
  EXPECT_TRUE(ext.isValidExtents());
  EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(2, 3, 4), OdGePoint3d(2, 3, 4)), ext));
}

TEST_P(LineEditTest, TransformationMovesBothPointsAndKeepsTheWeightInPixels) {
  VQNoteLinePtr pNote = make(OdGePoint3d(1, 0, 0), OdGePoint3d(3, 0, 2));
  pNote->SetLineWeight(4.0);
  // The product applies from right to left: scale, turn, then shift. The start (1, 0, 0) becomes
  // (2, 0, 0), then (0, 2, 0), then (10, 22, 30); the end (3, 0, 2) becomes (6, 0, 4), (0, 6, 4)
  // and (10, 26, 34).
  const OdGeMatrix3d xform =
      OdGeMatrix3d::translation(OdGeVector3d(10, 20, 30)) *
      OdGeMatrix3d::rotation(3.14159265358979323846 / 2, OdGeVector3d::kZAxis) *
      OdGeMatrix3d::scaling(2.0);
  EXPECT_EQ(pNote->transformBy(xform), eOk);
  EXPECT_TRUE(pointsNear(OdGePoint3d(10, 22, 30), pNote->GetStartPoint()));
  EXPECT_TRUE(pointsNear(OdGePoint3d(10, 26, 34), pNote->GetEndPoint()));
  // The scale of 2 doubles the distances but leaves the weight at 4, since it is counted in
  // pixels.
  EXPECT_DOUBLE_EQ(pNote->GetLineWeight(), 4.0);
}

TEST_P(LineEditTest, SettersStoreValuesUnchanged) {
  // Values that a tolerance or a rounding step would swallow, which is why the checks below
  // compare exactly.
  const OdGePoint3d odd(-1e300, 1e-300, -0.0);
  VQNoteLinePtr pNote = make(odd, OdGePoint3d(0.1, 0.2, 0.3));
  EXPECT_EQ(pNote->GetStartPoint().x, -1e300);
  EXPECT_EQ(pNote->GetStartPoint().y, 1e-300);
  // -0.0 compares equal to 0.0; its sign shows that nothing rounded or normalised the value.
  EXPECT_EQ(pNote->GetStartPoint().z, 0.0);
  EXPECT_TRUE(std::signbit(pNote->GetStartPoint().z));
  EXPECT_EQ(pNote->GetEndPoint().x, 0.1);
  EXPECT_EQ(pNote->GetEndPoint().y, 0.2);
  EXPECT_EQ(pNote->GetEndPoint().z, 0.3);
}

TEST_P(LineEditTest, AccessorsCheckTheOpenState) {
  VQNoteLinePtr pNote = make(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6));
  const OdDbObjectId id = add(pNote.get());
  EXPECT_NO_THROW(pNote->SetEndPoint(OdGePoint3d(7, 8, 9))) << "the creator's pointer writes";
  // The writing pointer has to go before the note is opened for reading.
  pNote.release();
  OdSmartPtr<VQNoteLine> pRead = VQNoteLine::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_EQ(pRead->GetEndPoint(), OdGePoint3d(7, 8, 9));
  EXPECT_THROW(pRead->SetStartPoint(OdGePoint3d()), OdError);
  EXPECT_THROW(pRead->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 0, 0))), OdError);
  // The refused calls must fail before they change anything, so the start is still the one set at
  // creation.
  EXPECT_EQ(pRead->GetStartPoint(), OdGePoint3d(1, 2, 3));
  // With std::nothrow the cast gives null for a plain line, so this check runs for the arrow
  // alone.
  if (VQNoteArrow* pArrow = VQNoteArrow::cast(pRead.get(), std::nothrow)) {
    EXPECT_THROW(pArrow->SetArrowSize(3.0), OdError);
  }
}

// ---- listing -----------------------------------------------------------------------------

struct ListCase {
  const char* name;
  // Two points at the origin mean that the test leaves the setters uncalled.
  OdGePoint3d start, end;
  const wchar_t* text;  // what the note adds after the platform entity's lines
};
VQ_CASE_PRINTS_ITS_NAME(ListCase)

const ListCase kListings[] = {
    {"NewNoteListsZeros", OdGePoint3d(), OdGePoint3d(),
     L"Starting point:\n    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"End point:\n    X = 0.0000 ,   Y = 0.0000 ,   Z = 0.0000\n"},
    {"WorldValuesRoundedToFourPlaces", OdGePoint3d(1.5, -2.25, 3),
     OdGePoint3d(10.123456, 0.00004, -7),
     L"Starting point:\n    X = 1.5000 ,   Y = -2.2500 ,   Z = 3.0000\n"
     L"End point:\n    X = 10.1235 ,   Y = 0.0000 ,   Z = -7.0000\n"},
    {"LargeValues", OdGePoint3d(123456.5, 0, 0), OdGePoint3d(-98765.4321, 1e6, 0.5),
     L"Starting point:\n    X = 123456.5000 ,   Y = 0.0000 ,   Z = 0.0000\n"
     L"End point:\n    X = -98765.4321 ,   Y = 1000000.0000 ,   Z = 0.5000\n"},
};

using LineListTest = NoteCaseTest<std::tuple<NoteKind, ListCase>>;

// Two kinds times three listings give six cases.
INSTANTIATE_TEST_SUITE_P(KindsAndValues, LineListTest, everyPair(kKinds, kListings), CaseName());

TEST_P(LineListTest, PlatformLinesThenBothPoints) {
  const ListCase& c = std::get<1>(GetParam());
  VQNoteLinePtr pNote = std::get<0>(GetParam()).make();
  // The new note is listed untouched, so its zeros are the defaults of the class and not values
  // stored by the test.
  if (c.start != OdGePoint3d() || c.end != OdGePoint3d()) {
    pNote->SetStartPoint(c.start);
    pNote->SetEndPoint(c.end);
  }
  add(pNote.get());
  EXPECT_EQ(narrow(listingAfterTheEntityLines(pNote.get())), narrow(OdString(c.text)));
}

class LineListUcsTest : public NoteFixture {};

TEST_F(LineListUcsTest, ListingDoesNotConvertToTheUserCoordinateSystem) {
  // The user X axis runs along world Y, from an origin at (100, 100, 0). Converted to this system
  // the point (1, 2, 3) would read X = -98, Y = 99, so the world values in the listing show that
  // no conversion took place.
  ASSERT_TRUE(vqHostSetUcs(db.get(), OdGePoint3d(100, 100, 0), OdGeVector3d(0, 1, 0),
                           OdGeVector3d(-1, 0, 0)));
  VQNoteLinePtr pNote = VQNoteLine::createObject();
  pNote->SetStartPoint(OdGePoint3d(1, 2, 3));
  // Output captured earlier is dropped, so the search below sees this listing alone.
  vqHostClearCapturedOutput();
  pNote->list();
  // A search and not a comparison, because the output also holds the platform entity's own lines.
  EXPECT_NE(
      narrow(output()).find("Starting point:\n    X = 1.0000 ,   Y = 2.0000 ,   Z = 3.0000\n"),
      std::string::npos)
      << narrow(output());
}

}  // namespace
