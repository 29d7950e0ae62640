// DWG filing of the freehand and cloud notes beyond what every class's record and drawing-file
// cases cover: the layout of the point list, damaged lists and counts (the points read so far
// are kept, never more than the data holds), a closed flag of 2 from a file, a cloud's record
// read by the freehand reader, and a stroke without points.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Gi/GiRecorder.h"
#include "case_name.h"
#include "note_filing_helpers.h"
#include "note_fixture.h"
#include "note_samples.h"
#include "stroke_geometry.h"

namespace {

using namespace stroketest;

using filing::Bytes;

const OdGePoint3dArray kStroke = pointsOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}});

// Offsets in a record after the platform entity's common data, for a note whose id has
// `idUnits` UTF-16 units.
size_t strokeBlockAt(size_t idUnits) {
  return 1 + 4 + 2 * idUnits + 2 + 2 + 8 + 8 + 4 + 4 + 8 + 8 + 8;
}
const size_t kClosedAt = 1;  // within the freehand block
const size_t kCountAt = 5;
const size_t kPointsAt = 9;

void putUInt32(Bytes& b, size_t at, OdUInt32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

class StrokeFilingTest : public NoteFixture {
 protected:
  VQNoteHandDrawLinePtr sample(bool cloud, const OdGePoint3dArray& points = kStroke) {
    VQNoteHandDrawLinePtr p = makeStroke(cloud, points, true);
    p->SetID(L"S1");  // two units
    return p;
  }
  OdDbEntityPtr fresh(bool cloud) {
    return cloud ? OdDbEntityPtr(VQNoteCloudLine::createObject())
                 : OdDbEntityPtr(VQNoteHandDrawLine::createObject());
  }
};

TEST_F(StrokeFilingTest, RecordIsTheBaseBlockThenTheFreehandBlockWithVersionsFourAndTwo) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    const Bytes record = noteRecordOf(sample(cloud).get(), db.get());
    const size_t at = strokeBlockAt(2);
    ASSERT_EQ(record.size(), at + kPointsAt + 4 * 24);
    EXPECT_EQ(record[0], 4);
    EXPECT_EQ(record[at], 2);
    EXPECT_EQ(record[at + kClosedAt], 1);
    EXPECT_EQ(record[at + kCountAt], 4);
    double x = 0;
    std::memcpy(&x, &record[at + kPointsAt + 3 * 24 + 16], 8);
    EXPECT_DOUBLE_EQ(x, 12.0) << "the last point's z";
  }
}

// Damaged point lists and counts read into a fresh note of the record's class.
struct ReadCase {
  const char* name;
  bool cloud;
  size_t offset;  // in the freehand block: the byte to patch, or where to cut
  int patch;      // new byte value; -1 cuts the record there; -2 writes `count` at the offset
  OdUInt32 count;
  OdResult expected;  // eEndOfFile stands for any failure
  unsigned points;    // points the note holds afterwards
};
VQ_CASE_PRINTS_ITS_NAME(ReadCase)

const ReadCase kReads[] = {
    {"CutInTheClosedFlag", false, kClosedAt + 2, -1, 0, eEndOfFile, 0},
    {"CutInTheCount", false, kCountAt + 1, -1, 0, eEndOfFile, 0},
    {"CutInThePoints", false, kPointsAt + 30, -1, 0, eEndOfFile, 1},
    {"CloudCutInThePoints", true, kPointsAt + 3 * 24 + 5, -1, 0, eEndOfFile, 3},
    {"CountOfFewerPointsLeavesBytes", false, kCountAt, -2, 3, eInvalidInput, 3},
    {"CountBeyondTheData", false, kCountAt, -2, 5, eEndOfFile, 4},
    {"CountFarBeyondTheData", false, kCountAt, -2, 0xFFFFFFFFu, eEndOfFile, 4},
};

class StrokeRecordReadTest : public StrokeFilingTest,
                             public ::testing::WithParamInterface<ReadCase> {};

INSTANTIATE_TEST_SUITE_P(Records, StrokeRecordReadTest, ::testing::ValuesIn(kReads), CaseName());

TEST_P(StrokeRecordReadTest, ReaderAnswers) {
  const ReadCase& c = GetParam();
  Bytes record = noteRecordOf(sample(c.cloud).get(), db.get());
  const size_t at = strokeBlockAt(2) + c.offset;
  if (c.patch >= 0)
    record[at] = static_cast<unsigned char>(c.patch);
  else if (c.patch == -1)
    record.resize(at);
  else
    putUInt32(record, at, c.count);

  OdDbEntityPtr pEnt = fresh(c.cloud);
  const OdResult res = readNoteRecord(pEnt.get(), record, db.get());
  if (c.expected == eEndOfFile)
    EXPECT_NE(res, eOk) << "a damaged record is reported";
  else
    EXPECT_EQ(res, c.expected);
  VQNoteHandDrawLinePtr pNote = VQNoteHandDrawLine::cast(pEnt.get());
  EXPECT_EQ(pNote->GetID(), OdString(L"S1")) << "the base block was read";
  const OdGePoint3dArray points = pNote->GetPointList();
  ASSERT_EQ(points.size(), c.points) << "no more points than the data holds";
  for (unsigned i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], kStroke[i]);
  if (c.expected == eOk) {
    // Written back as the current layout.
    Bytes current = record;
    current[strokeBlockAt(2)] = 2;
    EXPECT_EQ(noteRecordOf(pNote.get(), db.get()), current);
  }
}

TEST_F(StrokeFilingTest, AClosedFlagOfTwoFromAFileClosesThePolylineButIsNotIsClosed) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    Bytes record = noteRecordOf(sample(cloud).get(), db.get());
    record[strokeBlockAt(2) + kClosedAt] = 2;
    OdDbEntityPtr pEnt = fresh(cloud);
    ASSERT_EQ(readNoteRecord(pEnt.get(), record, db.get()), eOk);
    VQNoteHandDrawLinePtr pNote = VQNoteHandDrawLine::cast(pEnt.get());
    EXPECT_FALSE(pNote->IsClosed()) << "only a stored 1 answers true";
    OdGiRecorder rec;
    rec.draw(pNote.get());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_TRUE(rec[0].closed) << "any non-zero flag closes the polyline";
    EXPECT_EQ(rec[0].segmentCount(), 4u);
    // The flag is kept as it was read.
    EXPECT_EQ(noteRecordOf(pNote.get(), db.get()), record);
  }
}

TEST_F(StrokeFilingTest, ACloudsRecordIsReadByTheFreehandReaderAndBack) {
  const Bytes cloudRecord = noteRecordOf(sample(true).get(), db.get());
  VQNoteHandDrawLinePtr pFreehand = VQNoteHandDrawLine::createObject();
  ASSERT_EQ(readNoteRecord(pFreehand.get(), cloudRecord, db.get()), eOk);
  EXPECT_EQ(pFreehand->GetPointList().size(), kStroke.size());
  EXPECT_TRUE(pFreehand->IsClosed());
  EXPECT_EQ(noteRecordOf(pFreehand.get(), db.get()), cloudRecord)
      << "only the class tells them apart";
  VQNoteCloudLinePtr pCloud = VQNoteCloudLine::createObject();
  ASSERT_EQ(readNoteRecord(pCloud.get(), noteRecordOf(pFreehand.get(), db.get()), db.get()), eOk);
  EXPECT_EQ(noteRecordOf(pCloud.get(), db.get()), cloudRecord);
}

TEST_F(StrokeFilingTest, AStrokeWithoutPointsSavesAndLoads) {
  for (bool cloud : {false, true}) {
    SCOPED_TRACE(cloud ? "cloud" : "freehand");
    const Bytes record = noteRecordOf(sample(cloud, OdGePoint3dArray()).get(), db.get());
    ASSERT_EQ(record.size(), strokeBlockAt(2) + kPointsAt);
    OdDbEntityPtr pEnt = fresh(cloud);
    VQNoteHandDrawLine::cast(pEnt.get())->SetPointList(kStroke);
    ASSERT_EQ(readNoteRecord(pEnt.get(), record, db.get()), eOk);
    EXPECT_TRUE(VQNoteHandDrawLine::cast(pEnt.get())->GetPointList().isEmpty())
        << "the list read replaces the one the note had";
    EXPECT_EQ(noteRecordOf(pEnt.get(), db.get()), record);
    // Its block from a newer module is refused like any other.
    Bytes newer = record;
    newer[strokeBlockAt(2)] = 3;
    EXPECT_EQ(readNoteRecord(fresh(cloud).get(), newer, db.get()), eMakeMeProxy);
  }
}

}  // namespace
