// What the freehand and cloud notes draw and measure: one polyline through the stroke's points
// (z dropped) with the outline width, closed by any non-zero flag; clouds with every vertex
// bulged so that the scallops lie outside the stroke; extents of the drawn polyline; the
// accessors; and every temporary entity freed again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Gi/GiRecorder.h"
#include "OdHeap.h"
#include "case_name.h"
#include "grip_records.h"
#include "note_fixture.h"
#include "stroke_geometry.h"

namespace {

using namespace stroketest;

// A bulge is the tangent of a quarter of the arc's sweep, so 0.5206 means arcs of about 110
// degrees. Its sign gives the side: a positive bulge puts the arc to the right of the direction of
// travel, a negative one to the left.
const double kBulge = 0.5206;

// ---- what one draw emits ------------------------------------------------------------------

struct DrawCase {
  const char* name;
  bool cloud;
  OdGePoint3dArray points;
  bool closed;
  unsigned segments;  // drawn segments (0: nothing is drawn)
  double bulge;       // of every vertex
};
VQ_CASE_PRINTS_ITS_NAME(DrawCase)

const OdGePoint3dArray kSquareCcw = pointsOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
// The same corners in the other order. Outside is now to the left of the travel, so the expected
// bulge changes sign while the scallops stay outside the square.
const OdGePoint3dArray kSquareCw = pointsOf({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
// Joined end to start, the wave encloses a signed area of -219, so it runs clockwise; that agrees
// with the negative bulge expected of it as an open cloud.
const OdGePoint3dArray kWave =
    pointsOf({{-20, 5, 0}, {-8, 14, 0}, {3, 9, 0}, {15, 21, 0}, {27, 12, 0}});

const DrawCase kDraws[] = {
    {"OpenStroke", false, kWave, false, 4, 0.0},
    {"ClosedStroke", false, kWave, true, 5, 0.0},
    {"SinglePoint", false, pointsOf({{4, -3, 0}}), false, 0, 0.0},
    {"TwoPoints", false, pointsOf({{4, -3, 0}, {9, 1, 0}}), false, 1, 0.0},
    {"CloudOfTwoPointsIsStraight", true, pointsOf({{4, -3, 0}, {9, 1, 0}}), false, 1, 0.0},
    {"CloudOfThreeOpenHasTwoScallops", true, pointsOf({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}}), false, 2,
     kBulge},
    {"CloudOfThreeClosedHasThree", true, pointsOf({{0, 0, 0}, {10, 0, 0}, {5, 8, 0}}), true, 3,
     kBulge},
    {"CloudSquareCounterClockwise", true, kSquareCcw, true, 4, kBulge},
    {"CloudSquareClockwise", true, kSquareCw, true, 4, -kBulge},
    {"CloudOpenWaveCentreOnTheRight", true, kWave, false, 4, -kBulge},
};

using StrokeDrawTest = NoteCaseTest<std::tuple<DrawCase, double>>;

// The zoom is in drawing units per pixel. The second value catches a width that ignores the zoom,
// which could pass at 1.0.
INSTANTIATE_TEST_SUITE_P(CasesAndZooms, StrokeDrawTest, everyPair(kDraws, {1.0, 2.5}), CaseName());

TEST_P(StrokeDrawTest, OnePolylineThroughThePointsWithTheOutlineWidth) {
  const DrawCase& c = std::get<0>(GetParam());
  const double upp = std::get<1>(GetParam());
  zoom(upp);
  VQNoteHandDrawLinePtr pNote = makeStroke(c.cloud, c.points, c.closed);
  pNote->setColorIndex(3);
  OdGiRecorder rec;
  EXPECT_FALSE(pNote->worldDraw(rec.worldDraw())) << "the result is always false";
  rec.clear();
  rec.draw(pNote.get());
  ASSERT_EQ(rec.size(), 1u) << "one polyline, no fill: " << rec.describe();
  const OdGiRecord& pl = rec[0];
  ASSERT_EQ(pl.kind, OdGiRecord::kPline);
  EXPECT_EQ(pl.traits.color, 3) << "the note's own traits";
  ASSERT_EQ(pl.points.size(), c.points.size());
  EXPECT_EQ(pl.closed, c.closed);
  EXPECT_EQ(pl.segmentCount(), c.segments);
  EXPECT_DOUBLE_EQ(pl.elevation, 0.0);
  for (unsigned i = 0; i < c.points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(pointsNear(OdGePoint3d(c.points[i].x, c.points[i].y, 0), pl.points[i]));
    EXPECT_DOUBLE_EQ(pl.bulges[i], c.bulge);
    // The default 1.3 pixels make a polyline one whole pixel wide on screen.
    EXPECT_DOUBLE_EQ(pl.startWidths[i], upp);
    // At 2.5 units per pixel both widths must be 2.5; a width of 3.25 would mean that the fraction
    // of the 1.3 pixels had been kept.
    EXPECT_DOUBLE_EQ(pl.endWidths[i], upp);
  }
}

TEST_P(StrokeDrawTest, ExtentsAreThoseOfTheDrawnPolylineAndReplaceTheCallers) {
  const DrawCase& c = std::get<0>(GetParam());
  zoom(std::get<1>(GetParam()));
  VQNoteHandDrawLinePtr pNote = makeStroke(c.cloud, c.points, c.closed);
  OdGiRecorder rec;
  rec.draw(pNote.get());
  ASSERT_EQ(rec.size(), 1u);
  const OdDbExtents sampled = boxOf(sampleRecord(rec[0], 4000));
  // Whatever the caller's box held is replaced.
  OdDbExtents ext(OdGePoint3d(-1000, -1000, -1000), OdGePoint3d(1000, 1000, 1000));
  // The box passed in is far larger than the strokes here, so a result merely added to it would
  // still span -1000 to 1000 and fail below.
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  // A lone point has no segment to sample, so the expected box is written out. It holds for
  // SinglePoint at (4, -3), the only one-point row; another such row would need its own box.
  if (c.points.size() == 1) {
    EXPECT_TRUE(extentsNear(OdDbExtents(OdGePoint3d(4, -3, 0), OdGePoint3d(4, -3, 0)), ext));
  } else {
    EXPECT_TRUE(extentsNear(sampled, ext, 1e-4));
  }
}

// ---- clouds: scallops outside the stroke -----------------------------------------------------

struct OutlineCase {
  const char* name;
  OdGePoint3dArray points;
};
VQ_CASE_PRINTS_ITS_NAME(OutlineCase)

OdGePoint3dArray reversed(const OdGePoint3dArray& points) {
  OdGePoint3dArray out;
  // The index is unsigned, so it is tested before it is lowered: the body sees size - 1 down to 0,
  // and an empty list skips the loop instead of wrapping round.
  for (unsigned i = points.size(); i-- > 0;) out.append(points[i]);
  return out;
}

// Corners at equal angles round c, starting at phase radians. Rising angles make the order
// counterclockwise, and the first corner isn't repeated at the end, since the closed flag joins
// the two. With n = 36 the corners are 10 degrees apart.
OdGePoint3dArray regularPolygon(int n, double r, const OdGePoint3d& c, double phase) {
  OdGePoint3dArray out;
  for (int i = 0; i < n; ++i) {
    const double a = phase + 2 * kPi * i / n;
    out.append(c + OdGeVector3d(r * std::cos(a), r * std::sin(a), 0));
  }
  return out;
}

// Each regular shape comes in both directions, so a cloud that bulged to the same hand whatever
// the direction would fail one row of the pair.
const OutlineCase kOutlines[] = {
    {"SquareCounterClockwise", kSquareCcw},
    {"SquareClockwise", kSquareCw},
    {"PentagonCounterClockwise", regularPolygon(5, 30, OdGePoint3d(100, -40, 0), 0.3)},
    {"PentagonClockwise", reversed(regularPolygon(5, 30, OdGePoint3d(100, -40, 0), 0.3))},
    {"DenseRingCounterClockwise", regularPolygon(36, 50, OdGePoint3d(-7, 3, 0), 0.0)},
    {"DenseRingClockwise", reversed(regularPolygon(36, 50, OdGePoint3d(-7, 3, 0), 0.0))},
    {"IrregularClockwise",
     pointsOf({{0, 0, 0}, {-3, 14, 0}, {9, 25, 0}, {24, 19, 0}, {28, 6, 0}, {15, -4, 0}})},
};

using CloudOutsideTest = NoteCaseTest<OutlineCase>;

INSTANTIATE_TEST_SUITE_P(Outlines, CloudOutsideTest, ::testing::ValuesIn(kOutlines), CaseName());

TEST_P(CloudOutsideTest, EveryScallopLiesOutsideTheStroke) {
  const OdGePoint3dArray& outline = GetParam().points;
  VQNoteHandDrawLinePtr pNote = makeStroke(true, outline, true);
  OdGiRecorder rec;
  rec.draw(pNote.get());
  ASSERT_EQ(rec.size(), 1u);
  const auto samples = sampleRecord(rec[0], 200);
  ASSERT_EQ(samples.size(), outline.size());
  // The greatest distance from the first point stands for the outline's size and scales the
  // tolerance: for the 10 by 10 square it is about 14.14, which gives 1.4e-8.
  double size = 0;
  for (unsigned i = 0; i < outline.size(); ++i)
    size = std::max(size, outline[i].distanceTo(outline[0]));
  for (size_t s = 0; s < samples.size(); ++s) {
    SCOPED_TRACE(s);
    // A scallop, not a straight segment (which would lie on the stroke).
    EXPECT_NEAR(std::fabs(rec[0].bulges[s]), kBulge, 0.0);
    // The first and last samples of a scallop are the stroke's own points, which lie on the
    // outline, so only those between are tested. Writing k + 1 on the left keeps the bound from
    // wrapping for an empty list.
    for (size_t k = 1; k + 1 < samples[s].size(); ++k)
      ASSERT_FALSE(strictlyInside(outline, samples[s][k], 1e-9 * size))
          << "sample " << k << " of scallop " << s << " lies inside the stroke";
  }
}

// ---- line weight, z, open states ----------------------------------------------------------

class StrokeNoteTest : public NoteFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool cloud() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, StrokeNoteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Cloud" : "Freehand");
                         });

TEST_P(StrokeNoteTest, PointsWithZDrawExactlyAsWithoutZ) {
  OdGePoint3dArray flat = kWave, high;
  for (unsigned i = 0; i < flat.size(); ++i) high.append(OdGePoint3d(flat[i].x, flat[i].y, 5));
  OdGiRecorder a, b;
  a.draw(makeStroke(cloud(), flat, true).get());
  b.draw(makeStroke(cloud(), high, true).get());
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].describe(), b[0].describe());
  EXPECT_EQ(a[0].points, b[0].points);
  // The extents are the drawn polyline's, in its plane.
  OdDbExtents ext;
  ASSERT_EQ(makeStroke(cloud(), high, true)->getGeomExtents(ext), eOk);
  EXPECT_DOUBLE_EQ(ext.minPoint().z, 0.0);
  EXPECT_DOUBLE_EQ(ext.maxPoint().z, 0.0);
}

// With a weight of 3 the width must be 3, 6 and 1.5 drawing units at the three zooms. The same
// note is drawn each time, so a width kept from the previous draw would show.
TEST_P(StrokeNoteTest, LineWeightGivesTheWidthInWholePixelsAtEveryZoom) {
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave);
  pNote->SetLineWeight(3.0);
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  for (double upp : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(upp);
    zoom(upp);
    OdGiRecorder rec;
    rec.draw(OdDbEntity::cast(id.openObject().get()).get());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_DOUBLE_EQ(rec[0].constantWidth, 3 * upp);
    EXPECT_DOUBLE_EQ(rec[0].startWidths[2], 3 * upp);
  }
}

// The note is made at 2 units per pixel, where 1.3 pixels count as one, and goes into paper space.
// At zoom 6 it still has to be 2 units wide; a width taken afresh would be 6.
TEST_P(StrokeNoteTest, InAnotherBlockTheWidthStaysAsItWasMade) {
  zoom(2.0);
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave);
  const OdDbObjectId id = add(pNote.get(), db->getPaperSpaceId());
  pNote.release();
  zoom(6.0);
  OdGiRecorder rec;
  rec.draw(OdDbEntity::cast(id.openObject().get()).get());
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_DOUBLE_EQ(rec[0].constantWidth, 2.0);
}

TEST_P(StrokeNoteTest, AStrokeWithoutPointsDrawsNothingAndHasNoExtents) {
  // The closed flag is set as well, and must not produce a closing segment when there are no
  // points to join.
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), OdGePoint3dArray(), true);
  OdGiRecorder rec;
  rec.draw(pNote.get());
  EXPECT_TRUE(rec.empty()) << rec.describe();
  // The caller's box is left as it was, and the answer says there is nothing to measure.
  const OdDbExtents callers(OdGePoint3d(1, 2, 3), OdGePoint3d(4, 5, 6));
  OdDbExtents ext = callers;
  EXPECT_EQ(pNote->getGeomExtents(ext), eInvalidExtents);
  EXPECT_TRUE(extentsNear(callers, ext));
}

// Counts live heap blocks around the note's whole life. The inner block ends the note, the
// recorder and its records before the last count, which would otherwise include them.
TEST_P(StrokeNoteTest, RedrawsAllocateNothingAndTheNoteFreesWhatItKept) {
  const long before = odrxLiveBlockCount();
  {
    VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave, true);
    OdGiRecorder rec;
    rec.draw(pNote.get());
    // Taken only after the first draw, because that draw builds the polyline the note keeps and
    // fills the recorder.
    const long afterFirst = odrxLiveBlockCount();
    for (int i = 0; i < 5; ++i) {
      rec.clear();
      rec.draw(pNote.get());
      OdDbExtents ext;
      EXPECT_EQ(pNote->getGeomExtents(ext), eOk);
      OdDbGripDataPtrArray grips = gripRecords(pNote.get());
      EXPECT_EQ(grips.size(), 4u);
    }
    EXPECT_EQ(odrxLiveBlockCount(), afterFirst) << "the kept polyline serves every redraw";
    // Turning and moving puts the kept polyline out of date, so the next draw has to show new
    // geometry; the final count proves that nothing of the old or the new is left behind.
    EXPECT_EQ(pNote->moveGripPointsAt(gripNumbers({2, 3}), OdGeVector3d(0, 4, 0), 0), eOk);
    rec.clear();
    rec.draw(pNote.get());
  }
  EXPECT_EQ(odrxLiveBlockCount(), before) << "the note and all it kept are freed";
}

// The polyline a note keeps between draws never outlives a change of what it shows: after each
// change the next draw is what a fresh note with the changed data draws.
struct ChangeCase {
  const char* name;
  std::function<void(VQNoteHandDrawLine*)> change;
};
VQ_CASE_PRINTS_ITS_NAME(ChangeCase)
const ChangeCase kChanges[] = {
    {"NewPoints", [](VQNoteHandDrawLine* p) { p->SetPointList(kSquareCw); }},
    {"Opened", [](VQNoteHandDrawLine* p) { p->SetClosed(false); }},
    {"Moved",
     [](VQNoteHandDrawLine* p) {
       p->transformBy(OdGeMatrix3d::translation(OdGeVector3d(5, -2, 0)));
     }},
    {"Turned",
     [](VQNoteHandDrawLine* p) {
       p->moveGripPointsAt(gripNumbers({2}), {0, 3, 0}, 0);
     }},
    {"Mirrored",
     [](VQNoteHandDrawLine* p) {
       // The mirror plane is x = 0, so (-20, 5) goes to (20, 5) and the wave runs the other way
       // round. A cloud's bulges then have to change sign too, not just its points.
       p->transformBy(
           OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis)));
     }},
    {"HeavierLine", [](VQNoteHandDrawLine* p) { p->SetLineWeight(6.0); }},
    {"Zoomed", [](VQNoteHandDrawLine*) { vqHostSetZoom(3.0); }},
    {"ReadFromARecord",
     [](VQNoteHandDrawLine* p) {
       // An open square differs from the closed wave in both points and flag. A cloud can read
       // this freehand record as well, since the two classes file the same layout.
       VQNoteHandDrawLinePtr pOther = makeStroke(false, kSquareCcw, false);
       OdDbDwgMemoryFilerPtr pFiler = OdDbDwgMemoryFiler::createObject(nullptr);
       static_cast<const OdDbObject*>(pOther.get())->dwgOutFields(pFiler.get());
       pFiler->rewind();
       p->dwgInFields(pFiler.get());
     }},
};

using StrokeChangeTest = NoteCaseTest<std::tuple<bool, ChangeCase>>;

INSTANTIATE_TEST_SUITE_P(KindsAndChanges, StrokeChangeTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kChanges)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, ChangeCase>>& info) {
                           return std::string(std::get<0>(info.param) ? "Cloud_" : "Freehand_") +
                                  std::get<1>(info.param).name;
                         });

TEST_P(StrokeChangeTest, TheNextDrawShowsTheChange) {
  const bool cloud = std::get<0>(GetParam());
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud, kWave, true);
  OdGiRecorder before;
  // Drawing and measuring first lets the note build what it keeps; without that there would be
  // nothing out of date to catch.
  before.draw(pNote.get());
  OdDbExtents ext;
  ASSERT_EQ(pNote->getGeomExtents(ext), eOk);
  // A copy made before the change keeps drawing what it was.
  VQNoteHandDrawLinePtr pCopy = VQNoteHandDrawLine::cast(pNote->clone().get());
  std::get<1>(GetParam()).change(pNote.get());

  // The same data in a note that never drew.
  VQNoteHandDrawLinePtr pFresh = VQNoteHandDrawLine::cast(pNote->clone().get());
  OdGiRecorder changed, fresh, copy;
  changed.draw(pNote.get());
  fresh.draw(pFresh.get());
  copy.draw(pCopy.get());
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].describe(), fresh[0].describe());
  // Guards the comparison above: a change with no effect would let it pass without proving
  // anything.
  EXPECT_NE(changed[0].describe(), before[0].describe()) << "the change shows";
  OdDbExtents now, expected;
  ASSERT_EQ(pNote->getGeomExtents(now), eOk);
  ASSERT_EQ(pFresh->getGeomExtents(expected), eOk);
  EXPECT_TRUE(extentsNear(expected, now));
  // The zoom belongs to the host and not to one note, so it alters the copy's width too, and this
  // check leaves that case out.
  if (std::string(std::get<1>(GetParam()).name) != "Zoomed") {
    EXPECT_EQ(copy[0].describe(), before[0].describe()) << "the copy is unchanged";
  }
}

TEST_P(StrokeNoteTest, ClosedFlagAndItsAnswer) {
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave);
  EXPECT_FALSE(pNote->IsClosed()) << "a new stroke is open";
  pNote->SetClosed(true);
  EXPECT_TRUE(pNote->IsClosed());
  pNote->SetClosed(false);
  EXPECT_FALSE(pNote->IsClosed());
  EXPECT_TRUE(makeStroke(cloud(), OdGePoint3dArray())->GetPointList().isEmpty());
}

TEST_P(StrokeNoteTest, PointListIsSharedUntilEitherSideChangesIt) {
  OdGePoint3dArray mine = kWave;
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), mine);
  OdGePoint3dArray handedOut = pNote->GetPointList();
  EXPECT_EQ(handedOut.getPtr(), mine.getPtr()) << "one buffer, no copy";
  // The caller changes its array: the note keeps the stroke it was given.
  mine[0] = OdGePoint3d(999, 999, 0);
  // Writing through mine gave it a buffer of its own first, so neither the note nor kWave saw the
  // 999.
  EXPECT_EQ(pNote->GetPointList()[0], kWave[0]);
  // The note moves: the list handed out earlier keeps the old points.
  ASSERT_EQ(pNote->transformBy(OdGeMatrix3d::translation(OdGeVector3d(1, 2, 3))), eOk);
  // The move had to give the note a separate buffer, as this array still held the old one.
  EXPECT_EQ(handedOut[0], kWave[0]);
  EXPECT_EQ(pNote->GetPointList()[0], kWave[0] + OdGeVector3d(1, 2, 3)) << "z moves too";
  EXPECT_DOUBLE_EQ(pNote->GetLineWeight(), 1.3) << "the line weight stays in pixels";
}

// Each change has to throw before it touches the data, even an identity transform that would alter
// nothing.
TEST_P(StrokeNoteTest, SettersNeedTheNoteOpenForWrite) {
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave);
  const OdDbObjectId id = add(pNote.get());
  pNote.release();
  OdSmartPtr<VQNoteHandDrawLine> pRead =
      VQNoteHandDrawLine::cast(id.openObject(OdDb::kForRead).get());
  ASSERT_FALSE(pRead.isNull());
  EXPECT_THROW(pRead->SetPointList(OdGePoint3dArray()), OdError);
  EXPECT_THROW(pRead->SetClosed(true), OdError);
  EXPECT_THROW(pRead->transformBy(OdGeMatrix3d::kIdentity), OdError);
  EXPECT_EQ(pRead->GetPointList().size(), kWave.size());
  EXPECT_FALSE(pRead->IsClosed());
}

TEST_P(StrokeNoteTest, ClassVersionAndFamily) {
  VQNoteHandDrawLinePtr pNote = makeStroke(cloud(), kWave);
  EXPECT_EQ(pNote->GetObjectVersion(), 2);
  EXPECT_EQ(VQNoteHandDrawLine::GetCurVersion(), 2);
  EXPECT_EQ(VQNoteCloudLine::GetCurVersion(), 2);
  EXPECT_EQ(pNote->isA(), cloud() ? VQNoteCloudLine::desc() : VQNoteHandDrawLine::desc());
  EXPECT_EQ(VQNoteCloudLine::desc()->myParent(), VQNoteHandDrawLine::desc());
  EXPECT_EQ(VQNoteHandDrawLine::desc()->myParent(), VQNoteBase::desc());
  // The cast gives null for a plain freehand note, while a cloud can also be handled as a freehand
  // note because it derives from that class.
  EXPECT_EQ(VQNoteCloudLine::cast(pNote.get()).isNull(), !cloud());
}

}  // namespace
