// What the line and arrow notes draw: a shaft with the outline width, the arrow's head as a
// segment tapering from width s to 0, z dropped, sizes that follow the zoom in the current
// space and stay as they were in any other block.
#include <gtest/gtest.h>

#include "DbDatabase.h"
#include "Gi/GiRecorder.h"
#include "VQNoteArrow.h"
#include "VQNoteLine.h"
#include "ViewServices.h"
#include "case_name.h"
#include "note_fixture.h"

namespace {

// The polylines one draw emitted, in order.
std::vector<const OdGiRecord*> drawnPolylines(const OdDbEntity* pEnt, OdGiRecorder& rec,
                                              bool* pResult = nullptr) {
  // The records of earlier draws go first, so the result covers this draw alone. Traits set by the
  // caller must survive the clear: the arrow test sets colour 4 beforehand and expects to find it
  // in the records. The result holds pointers to the recorder's records, so the recorder has to
  // outlive it and must not be cleared while they are read.
  rec.clear();
  const bool result = pEnt->worldDraw(rec.worldDraw());
  if (pResult) *pResult = result;
  return rec.ofKind(OdGiRecord::kPline);
}

// One drawn segment: its two ends and the widths in force at its start and end.
struct Segment {
  // World points; the z written here is compared too, which is how the tests see that a draw
  // dropped it.
  OdGePoint3d from, to;
  // Drawing units, not pixels: one pixel at 2.5 units per pixel is 2.5 here.
  double startWidth, endWidth;
};

::testing::AssertionResult isSegment(const OdGiRecord* pRec, const Segment& expected,
                                     double tol = 1e-9) {
  // Exactly two vertices means one segment, and makes the indexes 0 and 1 below valid.
  if (pRec->points.size() != 2)
    return ::testing::AssertionFailure() << "expected 2 vertices: " << pRec->describe();
  if (!pointsNear(expected.from, pRec->points[0], tol))
    return ::testing::AssertionFailure()
           << "first vertex " << pointsNear(expected.from, pRec->points[0], tol).message();
  if (!pointsNear(expected.to, pRec->points[1], tol))
    return ::testing::AssertionFailure()
           << "second vertex " << pointsNear(expected.to, pRec->points[1], tol).message();
  // Index 0 of both width lists is read next, so a polyline without widths has to fail here first.
  if (pRec->startWidths.empty() || pRec->endWidths.empty())
    return ::testing::AssertionFailure() << "no widths: " << pRec->describe();
  // A single segment has a single width pair, so entry 0 is all there is to compare.
  if (std::fabs(pRec->startWidths[0] - expected.startWidth) > tol ||
      std::fabs(pRec->endWidths[0] - expected.endWidth) > tol)
    return ::testing::AssertionFailure()
           << "widths " << pRec->startWidths[0] << " -> " << pRec->endWidths[0] << ", expected "
           << expected.startWidth << " -> " << expected.endWidth;
  // A bulge other than zero makes the segment an arc; no tolerance is allowed, since a straight
  // shaft or head has none.
  if (std::fabs(pRec->bulges[0]) > 0) return ::testing::AssertionFailure() << "bulged segment";
  return ::testing::AssertionSuccess();
}

using LineNoteDrawTest = NoteCaseTest<double>;

// At 1.0 a pixel equals a drawing unit, so a missing conversion would go unnoticed; 2.5 brings it
// out.
INSTANTIATE_TEST_SUITE_P(Zoom, LineNoteDrawTest, ::testing::Values(1.0, 2.5), CaseName());

TEST_P(LineNoteDrawTest, LineIsOneSegmentWithTheOutlineWidthInItsOwnColour) {
  const double upp = GetParam();
  zoom(upp);
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  // Both points lie at z 5, so a draw that kept z would fail against the expected z of 0.
  pLine->SetStartPoint(OdGePoint3d(10, 20, 5));
  pLine->SetEndPoint(OdGePoint3d(110, -20, 5));
  pLine->setColorIndex(3);
  OdGiRecorder rec;
  // Starts as false, so that the true expected below can only come from worldDraw.
  bool result = false;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pLine.get(), rec, &result);
  EXPECT_TRUE(result) << "the line has no viewport-dependent drawing";
  ASSERT_EQ(pl.size(), 1u) << rec.describe();
  ASSERT_EQ(rec.size(), 1u) << "no background, nothing else: " << rec.describe();
  // z dropped; the default 1.3 pixels is one pixel wide on screen.
  EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(10, 20, 0), OdGePoint3d(110, -20, 0), upp, upp}));
  // The colour was set on the entity alone, so the 3 in the record shows that the line put its own
  // colour into the traits.
  EXPECT_EQ(pl[0]->traits.color, 3);
  EXPECT_DOUBLE_EQ(pl[0]->elevation, 0.0);
  // The traits keep the entity's colour after the draw.
  EXPECT_EQ(rec.traits().color(), 3);
}

TEST_P(LineNoteDrawTest, LineWidthFollowsTheLineWeightInWholePixels) {
  const double upp = GetParam();
  zoom(upp);
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  pLine->SetEndPoint(OdGePoint3d(50, 0, 0));
  // 4.7 tells truncation from rounding: the width is 4 pixels, which is 10 units at 2.5 units per
  // pixel, where rounding would give 12.5.
  pLine->SetLineWeight(4.7);
  OdGiRecorder rec;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pLine.get(), rec);
  ASSERT_EQ(pl.size(), 1u);
  EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), OdGePoint3d(50, 0, 0), 4 * upp, 4 * upp}));
}

TEST_P(LineNoteDrawTest, ByLayerColourStaysByLayer) {
  zoom(GetParam());
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  pLine->SetEndPoint(OdGePoint3d(5, 5, 0));
  // 256 is the ByLayer index; the check makes sure that a new note starts with it, since the test
  // never sets a colour.
  ASSERT_EQ(pLine->colorIndex(), 256);
  OdGiRecorder rec;
  // A different colour is in force before the draw, so 256 in the record has to come from the line
  // and cannot be a leftover.
  rec.traits().setColor(1);
  std::vector<const OdGiRecord*> pl = drawnPolylines(pLine.get(), rec);
  ASSERT_EQ(pl.size(), 1u);
  EXPECT_EQ(pl[0]->traits.color, 256);
}

// Unlike the line, the arrow leaves the traits alone, so its colour is whatever the caller has
// set. The length of 500 is far beyond the head's at both zooms, which keeps the shaft running
// forwards.
TEST_P(LineNoteDrawTest, ArrowIsAShaftAndAHeadTaperingFromSToZero) {
  const double upp = GetParam();
  zoom(upp);
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  pArrow->SetStartPoint(OdGePoint3d(0, 0, 5));
  pArrow->SetEndPoint(OdGePoint3d(300, 400, 5));  // length 500, direction (0.6, 0.8)
  OdGiRecorder rec;
  rec.traits().setColor(4);
  // A copy of the values, taken before the draw, to compare both the recorder's state and the
  // records with.
  const OdGiTraitsData traitsBefore = rec.traits().data();
  bool result = false;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pArrow.get(), rec, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(rec.traits().data(), traitsBefore) << "the arrow sets no traits";
  ASSERT_EQ(pl.size(), 2u) << rec.describe();
  ASSERT_EQ(rec.size(), 2u) << rec.describe();
  // 22.5 pixels truncate to 22: the head is 22 pixels long and 22 wide at its base.
  const double s = 22 * upp;
  // The base lies s back from the tip along (0.6, 0.8). At 2.5 units per pixel s is 55 and the
  // base is (267, 356); at 1.0 it is (286.8, 382.4).
  const OdGePoint3d base(300 - 0.6 * s, 400 - 0.8 * s, 0);
  EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), base, upp, upp})) << "shaft";
  // The head starts at the very point where the shaft ends, so the two leave no gap, and its width
  // falls from s at the base to 0 at the tip.
  EXPECT_TRUE(isSegment(pl[1], {base, OdGePoint3d(300, 400, 0), s, 0.0})) << "head";
  // Both draw with the traits the caller set up.
  EXPECT_EQ(pl[0]->traits, traitsBefore);
  EXPECT_EQ(pl[1]->traits, traitsBefore);
}

TEST_P(LineNoteDrawTest, PointsWithZDrawExactlyAsWithoutZ) {
  zoom(GetParam());
  // Both classes go through the same comparison: a flat note and a copy of it raised to z 5 must
  // give records with the same description.
  for (bool arrow : {false, true}) {
    SCOPED_TRACE(arrow ? "arrow" : "line");
    VQNoteLinePtr pFlat = arrow ? VQNoteLinePtr(VQNoteArrow::createObject())
                                : VQNoteLinePtr(VQNoteLine::createObject());
    pFlat->SetStartPoint(OdGePoint3d(-40, 10, 0));
    pFlat->SetEndPoint(OdGePoint3d(60, 90, 0));
    VQNoteLinePtr pHigh = arrow ? VQNoteLinePtr(VQNoteArrow::createObject())
                                : VQNoteLinePtr(VQNoteLine::createObject());
    pHigh->SetStartPoint(OdGePoint3d(-40, 10, 5));
    pHigh->SetEndPoint(OdGePoint3d(60, 90, 5));
    OdGiRecorder flat, high;
    std::vector<const OdGiRecord*> a = drawnPolylines(pFlat.get(), flat);
    std::vector<const OdGiRecord*> b = drawnPolylines(pHigh.get(), high);
    ASSERT_EQ(a.size(), arrow ? 2u : 1u);
    // Equal counts are asserted before the loop, which indexes both lists with the size of the
    // first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->describe(), b[i]->describe());
  }
}

TEST_P(LineNoteDrawTest, ArrowSizeBelowOnePixelGivesAnEmptyHead) {
  const double upp = GetParam();
  zoom(upp);
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  pArrow->SetEndPoint(OdGePoint3d(100, 0, 0));
  // 0.9 pixels truncate to 0, so the head's base falls on the tip. The shaft then runs the full
  // 100 units, and the head is still emitted, with no length and no width.
  pArrow->SetArrowSize(0.9);
  OdGiRecorder rec;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pArrow.get(), rec);
  ASSERT_EQ(pl.size(), 2u);
  EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), OdGePoint3d(100, 0, 0), upp, upp}));
  EXPECT_TRUE(isSegment(pl[1], {OdGePoint3d(100, 0, 0), OdGePoint3d(100, 0, 0), 0.0, 0.0}));
}

TEST_P(LineNoteDrawTest, ArrowShorterThanItsHeadKeepsTheFullHead) {
  const double upp = GetParam();
  zoom(upp);
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  // The note is 10 pixels long and its head 22. At 2.5 units per pixel the tip is at 25, the base
  // at 25 - 55 = -30, and the head is not shortened to fit.
  pArrow->SetEndPoint(OdGePoint3d(10 * upp, 0, 0));
  OdGiRecorder rec;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pArrow.get(), rec);
  ASSERT_EQ(pl.size(), 2u);
  // The head's base lies 12 pixels behind the start; the shaft runs backwards to it.
  const OdGePoint3d base(-12 * upp, 0, 0);
  EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), base, upp, upp}));
  EXPECT_TRUE(isSegment(pl[1], {base, OdGePoint3d(10 * upp, 0, 0), 22 * upp, 0.0}));
}

// Sizes keep their screen size across zooms for a note in the current space, and keep their
// drawing size for a note in another block.
class LineNoteCacheTest : public NoteFixture {};

TEST_F(LineNoteCacheTest, ArrowInTheCurrentSpaceKeepsItsScreenSizeAtEveryZoom) {
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  pArrow->SetEndPoint(OdGePoint3d(1000, 0, 0));
  const OdDbObjectId id = add(pArrow.get());
  // The whole test depends on this: sizes follow the zoom only for a note in the current space.
  ASSERT_EQ(pArrow->blockId(), db->currentSpaceId());
  // The creator's pointer keeps the note open for writing; it is let go before the loop opens the
  // note again.
  pArrow.release();
  // The zoom goes up and then down, so a size kept from an earlier round fails in either
  // direction.
  for (double upp : {1.0, 4.0, 0.5}) {
    SCOPED_TRACE(upp);
    zoom(upp);
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    ASSERT_FALSE(pEnt.isNull());
    OdGiRecorder rec;
    std::vector<const OdGiRecord*> pl = drawnPolylines(pEnt.get(), rec);
    ASSERT_EQ(pl.size(), 2u);
    EXPECT_NEAR(pl[0]->startWidths[0] / upp, 1.0, 1e-12) << "shaft one pixel wide";
    // Dividing by the zoom turns units back into pixels: at 4.0 the base is 88 units wide, and 88
    // / 4 is 22.
    EXPECT_NEAR(pl[1]->startWidths[0] / upp, 22.0, 1e-12) << "head base 22 pixels wide";
    EXPECT_NEAR(pl[1]->points[0].distanceTo(pl[1]->points[1]) / upp, 22.0, 1e-9)
        << "head 22 pixels long";
  }
}

// The head and width are worked out at creation, kept through a zoom and through the setters while
// the block is not current, recomputed by a draw in the current space, and then kept again. Each
// stage builds on the one before, so their order matters.
TEST_F(LineNoteCacheTest, ArrowInAnotherBlockKeepsItsCachedHeadAndWidth) {
  // Paper space serves as the other block, which works only while it is not the current space.
  ASSERT_NE(db->getPaperSpaceId(), db->currentSpaceId());
  zoom(1.0);
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();  // head 22, width 1 at this zoom
  pArrow->SetEndPoint(OdGePoint3d(500, 0, 0));
  const OdDbObjectId id = add(pArrow.get(), db->getPaperSpaceId());
  pArrow.release();

  zoom(3.0);
  {
    OdSmartPtr<VQNoteArrow> pOpen = VQNoteArrow::cast(id.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(pOpen.isNull());
    // The setters change the sizes in pixels but not the cached ones. The draw still shows a head
    // of 22, with its base at 500 - 22 = 478, and a width of 1; a recomputation at this zoom would
    // give 120 and 15.
    pOpen->SetArrowSize(40.0);
    pOpen->SetLineWeight(5.0);
    OdGiRecorder rec;
    std::vector<const OdGiRecord*> pl = drawnPolylines(pOpen.get(), rec);
    ASSERT_EQ(pl.size(), 2u);
    EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), OdGePoint3d(478, 0, 0), 1.0, 1.0}));
    EXPECT_TRUE(isSegment(pl[1], {OdGePoint3d(478, 0, 0), OdGePoint3d(500, 0, 0), 22.0, 0.0}));
  }
  // Once its block is the current space, the note follows the view again.
  ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
  {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    OdGiRecorder rec;
    std::vector<const OdGiRecord*> pl = drawnPolylines(pEnt.get(), rec);
    ASSERT_EQ(pl.size(), 2u);
    // Now the new pixel sizes count, at 3 units per pixel: the width is 5 * 3 = 15, the head 40 *
    // 3 = 120, and its base lies at 500 - 120 = 380.
    EXPECT_TRUE(isSegment(pl[0], {OdGePoint3d(0, 0, 0), OdGePoint3d(380, 0, 0), 15.0, 15.0}));
    EXPECT_TRUE(isSegment(pl[1], {OdGePoint3d(380, 0, 0), OdGePoint3d(500, 0, 0), 120.0, 0.0}));
  }
  // And the recomputed sizes are what it keeps when it is no longer in the current space.
  ASSERT_EQ(db->setCurrentSpace(db->getModelSpaceId()), eOk);
  // A recomputation at this zoom would give a head of 40 and a width of 5, so 120 and 15 below can
  // only be the values cached by the previous draw.
  zoom(1.0);
  {
    OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
    OdGiRecorder rec;
    std::vector<const OdGiRecord*> pl = drawnPolylines(pEnt.get(), rec);
    ASSERT_EQ(pl.size(), 2u);
    EXPECT_TRUE(isSegment(pl[1], {OdGePoint3d(380, 0, 0), OdGePoint3d(500, 0, 0), 120.0, 0.0}));
    EXPECT_DOUBLE_EQ(pl[0]->startWidths[0], 15.0);
  }
}

TEST_F(LineNoteCacheTest, LineInAnotherBlockKeepsItsWidth) {
  zoom(2.0);
  VQNoteLinePtr pLine = VQNoteLine::createObject();
  pLine->SetEndPoint(OdGePoint3d(100, 0, 0));
  const OdDbObjectId id = add(pLine.get(), db->getPaperSpaceId());
  pLine.release();
  // The note has not been drawn yet, so the width of 2 must date from its creation at 2 units per
  // pixel; recomputed here it would be 7.
  zoom(7.0);
  OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
  OdGiRecorder rec;
  std::vector<const OdGiRecord*> pl = drawnPolylines(pEnt.get(), rec);
  ASSERT_EQ(pl.size(), 1u);
  EXPECT_DOUBLE_EQ(pl[0]->startWidths[0], 2.0) << "the width it got when it was made";
}

TEST_F(LineNoteCacheTest, NewArrowDefaults) {
  zoom(1.0);
  VQNoteArrowPtr pArrow = VQNoteArrow::createObject();
  EXPECT_DOUBLE_EQ(pArrow->GetArrowSize(), 22.5);
  EXPECT_EQ(pArrow->GetStartPoint(), OdGePoint3d::kOrigin);
  EXPECT_EQ(pArrow->GetEndPoint(), OdGePoint3d::kOrigin);
  EXPECT_EQ(static_cast<VQNoteBase*>(pArrow.get())->GetObjectVersion(), 2);
  EXPECT_EQ(VQNoteArrow::GetCurVersion(), 2);
  EXPECT_EQ(VQNoteLine::GetCurVersion(), 2);
  // This relation is what lets VQNoteLine::cast accept an arrow.
  EXPECT_TRUE(pArrow->isKindOf(VQNoteLine::desc()));
}

}  // namespace
