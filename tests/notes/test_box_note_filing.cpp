// DWG filing of the rectangle and ellipse notes beyond what every class's record and
// drawing-file cases cover: the rectangle block decoded field by field, the ellipse writing
// exactly a rectangle's blocks, and a frame without width saved without a value that is not a
// number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "Gi/GiRecorder.h"
#include "box_note_support.h"
#include "case_name.h"
#include "note_filing_helpers.h"
#include "note_samples.h"

namespace {

using namespace boxtest;

using filing::Bytes;

// Size of the rectangle block: version byte, two points, the angle.
const size_t kRectBlockSize = 1 + 2 * 3 * 8 + 8;

// Copies the eight bytes out because the values in a record start at odd offsets, where reading
// through a double pointer would not be allowed. The caller must make sure that eight bytes remain
// from the given position.
double doubleAt(const Bytes& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

using BoxFilingTest = NoteCaseTest<BoxKind>;

INSTANTIATE_TEST_SUITE_P(Kinds, BoxFilingTest, ::testing::ValuesIn(boxKinds()), CaseName());

// The rectangle block is found from the end of the record, so the test needs to know the length of
// that block only and not that of the base block, which varies with the id.
TEST_P(BoxFilingTest, RectangleBlockHoldsVersionTwoCornersAndAngleInFileOrder) {
  VQNoteRectPtr pNote = makeBox(GetParam(), OdGePoint3d(10, 0, 1), OdGePoint3d(0, 5, 2));
  // The turn gives the fields values that no default could match, so a coordinate left unwritten
  // or written in the wrong place is noticed.
  pNote->transformBy(OdGeMatrix3d::rotation(0.5, OdGeVector3d::kZAxis));
  const OdGePoint3d s = startOf(pNote.get()), e = endOf(pNote.get());
  const Bytes record = noteRecordOf(pNote.get(), db.get());
  ASSERT_GT(record.size(), kRectBlockSize);
  EXPECT_EQ(record[0], 4) << "the base block comes first";
  // The block is 57 bytes long. Counted from its version byte, the start's x is at 1, the end's x
  // at 25 and the angle at 49.
  const size_t at = record.size() - kRectBlockSize;
  EXPECT_EQ(record[at], 2);
  const double expected[7] = {s.x, s.y, s.z, e.x, e.y, e.z, pNote->GetRotation()};
  // Filing stores the bits of a double unchanged, so the values must be equal exactly and no
  // tolerance is allowed.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(doubleAt(record, at + 1 + 8 * i), expected[i]) << i;
}

// Only the class tells them apart: the ellipse has no block of its own.
class BoxRecordTest : public NoteFixture {};

TEST_F(BoxRecordTest, EllipseWritesExactlyTheBlocksOfARectangleWithTheSameFields) {
  for (double angle : {0.0, 0.9, 4.0}) {
    SCOPED_TRACE(angle);
    // Entry 0 of boxKinds is the rectangle and entry 1 the ellipse. makeBox gives both the same
    // id, without which the base blocks would differ.
    VQNoteRectPtr pRect =
        makeBox(boxKinds()[0], OdGePoint3d(3, 8, 1), OdGePoint3d(-9, 2, 4), angle);
    VQNoteRectPtr pEllipse =
        makeBox(boxKinds()[1], OdGePoint3d(3, 8, 1), OdGePoint3d(-9, 2, 4), angle);
    pRect->SetHatchColorIndex(9);
    pEllipse->SetHatchColorIndex(9);
    EXPECT_EQ(noteRecordOf(pRect.get(), db.get()), noteRecordOf(pEllipse.get(), db.get()));
  }
}

// A new ellipse's frame has no width: nothing it files or draws is not a number.
TEST_F(BoxRecordTest, FrameWithoutWidthFilesOnlyNumbers) {
  // Both corners are at the origin, so width and height are zero and any division by them would
  // give a value that is not finite.
  VQNoteEllipsePtr pNote = VQNoteEllipse::createObject();
  pNote->SetDrawBackgroud(1);
  OdGiRecorder rec;
  // Drawing, with the background switched on, and the extents come before the filing, so a bad
  // value that either of them left in the fields would reach the record.
  pNote->worldDraw(rec.worldDraw());
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  add(pNote.get());
  const Bytes record = noteRecordOf(pNote.get(), db.get());
  for (size_t i = 0; i < 7; ++i) {
    // Walks the seven doubles that follow the version byte: two corners and the angle.
    const double v = doubleAt(record, record.size() - kRectBlockSize + 1 + 8 * i);
    EXPECT_TRUE(std::isfinite(v)) << i;
  }
  Bytes file;
  ASSERT_EQ(odWriteDatabase(db.get(), file), eOk);
  // The same holds for the whole drawing: it must load again, with the one note still an ellipse
  // at the origin.
  OdDbDatabasePtr pBack = odReadDatabase(file.data(), file.size());
  ASSERT_FALSE(pBack.isNull());
  OdDbObjectIdArray ids = pBack->entityIds(pBack->getModelSpaceId());
  ASSERT_EQ(ids.size(), 1u);
  OdSmartPtr<VQNoteEllipse> pRead = VQNoteEllipse::cast(ids[0].openObject().get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_EQ(startOf(pRead.get()), OdGePoint3d::kOrigin);
}

}  // namespace
