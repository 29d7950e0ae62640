// The grip engine: selection into the pick-first set, grip collection in both forms, grip
// drawing, and whole drags driven through the message loop, with and without a filter that
// turns the button release into an Escape character.
#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

#include "DbEntityName.h"
#include "DbPolyline.h"
#include "Gi/GiRecorder.h"
#include "GripEngine.h"
#include "OdHeap.h"
#include "entities.h"
#include "host_fixture.h"

namespace {

// A filter that does what the note module's filter does with a pending rotation: it turns
// the release into an Escape character and edits the pick-first entities itself (here: a
// move by (100, 0, 0)), then makes the set the pick-first selection again.
bool g_filterArmed = false;
int g_filterEdits = 0;
const OdGeVector3d kFilterMove(100, 0, 0);

int escapeOnReleaseFilter(MSG* msg) {
  if (msg->message != WM_LBUTTONUP || !g_filterArmed) return 0;
  msg->message = WM_CHAR;
  msg->wParam = VK_ESCAPE;
  resbuf* pset = nullptr;
  ads_name ss = {0, 0};
  if (yxedSSGetFirst(nullptr, &pset) == RTNORM && pset) {
    ss[0] = pset->resval.rlname[0];
    ss[1] = pset->resval.rlname[1];
    odutRelRb(pset);
  }
  ads_name ent;
  for (OdInt32 i = 0; yxedSSName(ss, i, ent) == RTNORM; ++i) {
    OdDbObjectId id;
    if (oddbGetObjectId(id, ent) != eOk) continue;
    OdDbObjectPtr obj = id.openObject(OdDb::kForWrite);
    OdDbEntityPtr e = OdDbEntity::cast(obj.get());
    if (e.isNull()) continue;
    e->transformBy(OdGeMatrix3d::translation(kFilterMove));
    ++g_filterEdits;
  }
  yxedSSSetFirst(ss, nullptr);
  yxedSSFree(ss);
  return 0;
}

class GripEngineTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    registerHostTestClasses();
    gripMoveLog().clear();
    gripStatusLog().clear();
    g_filterArmed = false;
    g_filterEdits = 0;
    segmentFilingFails() = false;
    segment = addSegment(db.get(), {0, 0, 0}, {10, 0, 0});
  }

  HostTestSegmentPtr openSegment(const OdDbObjectId& id) {
    return HostTestSegment::cast(id.openObject(OdDb::kForRead).get());
  }

  CPoint pixelOf(const OdGePoint3d& p) {
    double x, y;
    vqHostWorldToPixel(p, x, y);
    return CPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  }

  void TearDown() override {
    segmentFilingFails() = false;
    segmentGripsFail() = false;
    HostFixture::TearDown();
  }

  OdDbObjectId segment;
};

TEST_F(GripEngineTest, SelectingMakesThePickFirstSetAndCollectsGripRecords) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  resbuf* pset = nullptr;
  ASSERT_EQ(yxedSSGetFirst(nullptr, &pset), RTNORM);
  ASSERT_NE(pset, nullptr);
  ads_name ss = {pset->resval.rlname[0], pset->resval.rlname[1]};
  odutRelRb(pset);
  ads_name ent, expected;
  ASSERT_EQ(yxedSSName(ss, 0, ent), RTNORM);
  ASSERT_EQ(oddbGetAdsName(expected, segment), eOk);
  EXPECT_EQ(ent[1], expected[1]);
  yxedSSFree(ss);

  ASSERT_EQ(engine.grips().size(), 3u);
  EXPECT_TRUE(engine.grips()[0].point.isEqualTo({0, 0, 0}));
  EXPECT_TRUE(engine.grips()[1].point.isEqualTo({10, 0, 0}));
  EXPECT_TRUE(engine.grips()[2].point.isEqualTo({5, 0, 0}));
  for (const auto& g : engine.grips()) {
    EXPECT_EQ(g.entityId, segment);
    EXPECT_TRUE(g.hasRecord);
  }
}

TEST_F(GripEngineTest, PointListGripsWhenTheEntityHasNoRecords) {
  const OdDbObjectId pts = addPoints(db.get(), OdGePoint3dArray{{1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{pts, segment});
  ASSERT_EQ(engine.grips().size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine.grips()[static_cast<size_t>(i)].entityId, pts);
    EXPECT_FALSE(engine.grips()[static_cast<size_t>(i)].hasRecord);
    EXPECT_EQ(engine.grips()[static_cast<size_t>(i)].index, i);
  }
  EXPECT_EQ(engine.grips()[3].entityId, segment);
}

TEST_F(GripEngineTest, GripRecordsAndDragCopiesAreFreed) {
  const long before = odrxLiveBlockCount();
  {
    GripEngine engine;
    engine.select(OdArray<OdDbObjectId>{segment});
    const CPoint end = pixelOf({10, 0, 0});
    MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, end.x, end.y);
    vqHostPumpMessage(down);
    for (int i = 1; i <= 5; ++i) {
      MSG move = vqHostMouseMessage(WM_MOUSEMOVE, end.x + i, end.y);
      vqHostPumpMessage(move);
    }
    EXPECT_EQ(engine.copiesMade(), 5);
    // The dragged grip's record and the last copy are held while the drag runs.
    EXPECT_GT(odrxLiveBlockCount(), before);
    EXPECT_FALSE(engine.gripRecord(engine.hotGrip()).isNull());
    MSG esc = vqHostCharMessage(VK_ESCAPE);
    vqHostPumpMessage(esc);
    EXPECT_TRUE(engine.dragCopy().isNull());
    engine.clearSelection();
    EXPECT_TRUE(engine.grips().empty());
    EXPECT_TRUE(vqHostPickFirst().empty());
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// A selection keeps no grip records: each is asked of its entity where it is used, at the
// point and with the number the grip was collected with.
TEST_F(GripEngineTest, RecordsAreAskedForWhereTheyAreUsed) {
  const OdDbObjectId pts = addPoints(db.get(), OdGePoint3dArray{{1, 1, 0}, {2, 2, 0}});
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment, pts});
  ASSERT_EQ(engine.grips().size(), 5u);
  const long held = odrxLiveBlockCount();
  for (int i = 0; i < 3; ++i) {
    const OdDbGripDataPtr rec = engine.gripRecord(i);
    ASSERT_FALSE(rec.isNull()) << i;
    EXPECT_TRUE(rec->gripPoint().isEqualTo(engine.grips()[static_cast<size_t>(i)].point)) << i;
    EXPECT_GT(odrxLiveBlockCount(), held);
  }
  EXPECT_EQ(odrxLiveBlockCount(), held) << "the records asked for were kept";
  EXPECT_TRUE(engine.gripRecord(3).isNull()) << "a grip of the point-list form";
  EXPECT_TRUE(engine.gripRecord(5).isNull());
  EXPECT_TRUE(engine.gripRecord(-1).isNull());
}

TEST_F(GripEngineTest, HitTestingFindsTheNearestGripWithinTheGripSize) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint end = pixelOf({10, 0, 0});
  EXPECT_EQ(engine.gripAtPixel(end.x, end.y), 1);
  EXPECT_EQ(engine.gripAtPixel(end.x + 3, end.y - 3), 1);
  EXPECT_EQ(engine.gripAtPixel(end.x + 6, end.y), -1);  // beyond five pixels
  // Both within reach: the middle grip, 2 pixels away, beats the end, 3 pixels away.
  EXPECT_EQ(engine.gripAtPixel(end.x - 3, end.y), 2);
  ASSERT_TRUE(vqHostSetZoom(0.1));  // zoomed in, the grips draw apart
  const CPoint mid = pixelOf({5, 0, 0});
  EXPECT_EQ(engine.gripAtPixel(mid.x, mid.y), 2);
}

TEST_F(GripEngineTest, DrawsRecordGlyphsThroughTheirCallbackAndDefaultsOtherwise) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  OdGiRecorder rec;
  engine.drawGrips(rec.viewportDraw());
  // Grip 0 through its callback (a circle of the grip size), grips 1 and 2 as squares.
  ASSERT_EQ(rec.count(OdGiRecord::kCircle), 1u);
  const OdGiRecord& circle = *rec.ofKind(OdGiRecord::kCircle)[0];
  EXPECT_TRUE(circle.center.isEqualTo({0, 0, 0}));
  EXPECT_DOUBLE_EQ(circle.radius, 5.0);
  EXPECT_TRUE(circle.fromViewportDraw);
  const auto squares = rec.ofKind(OdGiRecord::kPolygon);
  ASSERT_EQ(squares.size(), 2u);
  const OdGePoint3d centres[2] = {{10, 0, 0}, {5, 0, 0}};
  for (int i = 0; i < 2; ++i) {
    const OdGiRecord& sq = *squares[static_cast<size_t>(i)];
    ASSERT_EQ(sq.points.size(), 4u);
    OdGeVector3d sum;
    for (const OdGePoint3d& p : sq.points) sum += p - centres[i];
    EXPECT_TRUE(sum.isZeroLength());  // centred on the grip
    EXPECT_NEAR(sq.points[0].distanceTo(sq.points[2]), 10 * std::sqrt(2.0), 1e-9);  // 2 x 5 px
    EXPECT_EQ(sq.traits.fillType, kOdGiFillAlways);
  }
}

TEST_F(GripEngineTest, TheDefaultSquareKeepsItsScreenSize) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  ASSERT_TRUE(vqHostSetZoom(4.0));
  OdGiRecorder rec;
  engine.drawGrips(rec.viewportDraw());
  const auto squares = rec.ofKind(OdGiRecord::kPolygon);
  ASSERT_FALSE(squares.empty());
  EXPECT_NEAR(squares[0]->points[0].distanceTo(squares[0]->points[1]), 40.0, 1e-9);
}

// ---- whole drags through the message loop ----------------------------------------------

TEST_F(GripEngineTest, AReleaseThatPassesTheFiltersAppliesTheDragOnce) {
  yxedRegisterFilterWinMsg(&escapeOnReleaseFilter);  // present, but not armed
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint end = pixelOf({10, 0, 0});
  const std::vector<CPoint> path = {
      {end.x + 10, end.y}, {end.x + 20, end.y - 10}, {end.x + 30, end.y - 20}};
  EXPECT_EQ(engine.dragGrip(1, path), GripEngine::Outcome::kApplied);

  HostTestSegmentPtr seg = openSegment(segment);
  EXPECT_TRUE(seg->start.isEqualTo({0, 0, 0}));
  EXPECT_TRUE(seg->end.isEqualTo({40, 20, 0}));
  seg.release();

  // Every move worked on a fresh copy in no database, by the whole offset from the grip;
  // the database entity was moved once, by the offset of the release.
  const std::vector<OdGeVector3d> offsets = {{10, 0, 0}, {20, 10, 0}, {30, 20, 0}};
  ASSERT_EQ(gripMoveLog().size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(gripMoveLog()[i].onDatabaseObject);
    EXPECT_EQ(gripMoveLog()[i].movesOfThatObject, 1);
    EXPECT_TRUE(gripMoveLog()[i].offset.isEqualTo(offsets[i]));
    EXPECT_EQ(gripMoveLog()[i].grip, 1);
  }
  EXPECT_TRUE(gripMoveLog()[3].onDatabaseObject);
  EXPECT_EQ(gripMoveLog()[3].movesOfThatObject, 1);
  EXPECT_TRUE(gripMoveLog()[3].offset.isEqualTo({30, 20, 0}));
  EXPECT_EQ(engine.copiesMade(), 3);
  EXPECT_EQ(gripStatusLog(), (std::vector<OdDbGripOperations::GripStatus>{
                                 OdDbGripOperations::kGripStart, OdDbGripOperations::kGripEnd}));
  // The grips follow the entity.
  ASSERT_EQ(engine.grips().size(), 3u);
  EXPECT_TRUE(engine.grips()[1].point.isEqualTo({40, 20, 0}));
  EXPECT_FALSE(engine.isDragging());
  EXPECT_TRUE(engine.dragCopy().isNull());
  EXPECT_EQ(g_filterEdits, 0);
}

TEST_F(GripEngineTest, AReleaseTurnedIntoEscapeCancelsTheEngineEditAndKeepsTheFilters) {
  yxedRegisterFilterWinMsg(&escapeOnReleaseFilter);
  g_filterArmed = true;
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint end = pixelOf({10, 0, 0});
  EXPECT_EQ(engine.dragGrip(1, {{end.x + 10, end.y}, {end.x + 30, end.y - 20}}),
            GripEngine::Outcome::kCancelled);

  // Only the filter's edit: moved by (100, 0, 0), the drag itself not applied.
  HostTestSegmentPtr seg = openSegment(segment);
  EXPECT_TRUE(seg->start.isEqualTo({100, 0, 0}));
  EXPECT_TRUE(seg->end.isEqualTo({110, 0, 0}));
  seg.release();
  EXPECT_EQ(g_filterEdits, 1);
  ASSERT_EQ(gripMoveLog().size(), 2u);  // the two copies, no database move
  for (const GripMoveLog& m : gripMoveLog()) EXPECT_FALSE(m.onDatabaseObject);
  EXPECT_EQ(gripStatusLog(), (std::vector<OdDbGripOperations::GripStatus>{
                                 OdDbGripOperations::kGripStart, OdDbGripOperations::kGripAbort}));
  // The filter re-selected the set: the selection and its grips are back, where the
  // entity now is.
  ASSERT_EQ(vqHostPickFirst().size(), 1u);
  ASSERT_EQ(engine.grips().size(), 3u);
  EXPECT_TRUE(engine.grips()[0].point.isEqualTo({100, 0, 0}));
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

TEST_F(GripEngineTest, EscapeTypedDuringADragCancelsIt) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint mid = pixelOf({5, 0, 0});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, mid.x, mid.y);
  vqHostPumpMessage(down);
  ASSERT_TRUE(engine.isDragging());
  EXPECT_EQ(engine.hotGrip(), 2);
  MSG move = vqHostMouseMessage(WM_MOUSEMOVE, mid.x, mid.y + 50);
  vqHostPumpMessage(move);
  ASSERT_FALSE(engine.dragCopy().isNull());
  EXPECT_TRUE(engine.dragCopy()->objectId().isNull());  // the image is a copy in no database
  HostTestSegmentPtr image = HostTestSegment::cast(engine.dragCopy().get());
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image->start.isEqualTo({0, -50, 0}));
  image.release();
  MSG esc = vqHostCharMessage(VK_ESCAPE);
  vqHostPumpMessage(esc);
  EXPECT_FALSE(engine.isDragging());
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kCancelled);
  EXPECT_TRUE(openSegment(segment)->start.isEqualTo({0, 0, 0}));
  // A second Escape, with no drag running, drops the selection.
  MSG esc2 = vqHostCharMessage(VK_ESCAPE);
  vqHostPumpMessage(esc2);
  EXPECT_TRUE(engine.grips().empty());
  EXPECT_TRUE(vqHostPickFirst().empty());
}

TEST_F(GripEngineTest, PointListDragsGoToTheIndexForm) {
  const OdDbObjectId pts = addPoints(db.get(), OdGePoint3dArray{{50, 50, 0}, {60, 50, 0}});
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{pts});
  const CPoint p = pixelOf({60, 50, 0});
  EXPECT_EQ(engine.dragGrip(1, {{p.x, p.y + 5}, {p.x - 5, p.y + 10}}),
            GripEngine::Outcome::kApplied);
  HostTestPointsPtr ent = HostTestPoints::cast(pts.openObject().get());
  ASSERT_EQ(ent->points.size(), 2u);
  EXPECT_TRUE(ent->points[0].isEqualTo({50, 50, 0}));
  EXPECT_TRUE(ent->points[1].isEqualTo({55, 40, 0}));
  ASSERT_EQ(gripMoveLog().size(), 3u);
  EXPECT_FALSE(gripMoveLog()[0].onDatabaseObject);
  EXPECT_EQ(gripMoveLog()[0].grip, 1);
  EXPECT_TRUE(gripMoveLog()[2].onDatabaseObject);
}

TEST_F(GripEngineTest, AReleaseWithoutMovesAppliesTheOffsetOfTheRelease) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint start = pixelOf({0, 0, 0});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, start.x + 2, start.y);  // off-centre press
  vqHostPumpMessage(down);
  ASSERT_EQ(engine.hotGrip(), 0);
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, start.x - 7, start.y + 3);
  vqHostPumpMessage(up);
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kApplied);
  // The grip goes to the cursor: the offset runs from the grip, not from the press.
  EXPECT_TRUE(openSegment(segment)->start.isEqualTo({-7, -3, 0}));
  EXPECT_EQ(engine.copiesMade(), 0);
}

TEST_F(GripEngineTest, APressAwayFromEveryGripStartsNoDrag) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, 5, 5);
  vqHostPumpMessage(down);
  EXPECT_FALSE(engine.isDragging());
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, 50, 50);
  vqHostPumpMessage(up);
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kNone);
  EXPECT_TRUE(gripMoveLog().empty());
  EXPECT_EQ(engine.dragGrip(7, {}), GripEngine::Outcome::kNone);
}

TEST_F(GripEngineTest, AnEntityErasedDuringTheDragFailsTheRelease) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint end = pixelOf({10, 0, 0});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, end.x, end.y);
  vqHostPumpMessage(down);
  ASSERT_TRUE(engine.isDragging());
  {
    OdDbObjectPtr obj = segment.openObject(OdDb::kForWrite);
    ASSERT_EQ(obj->erase(), eOk);
  }
  MSG move = vqHostMouseMessage(WM_MOUSEMOVE, end.x + 5, end.y);
  vqHostPumpMessage(move);
  EXPECT_TRUE(engine.dragCopy().isNull());
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, end.x + 5, end.y);
  vqHostPumpMessage(up);
  EXPECT_EQ(engine.lastOutcome(), GripEngine::Outcome::kFailed);
  EXPECT_FALSE(engine.isDragging());
  EXPECT_TRUE(engine.grips().empty());
}

TEST_F(GripEngineTest, DragsFollowTheZoom) {
  ASSERT_TRUE(vqHostSetZoom(0.5));
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  const CPoint end = pixelOf({10, 0, 0});
  EXPECT_EQ(engine.dragGrip(1, {{end.x + 20, end.y}}), GripEngine::Outcome::kApplied);
  EXPECT_TRUE(openSegment(segment)->end.isEqualTo({20, 0, 0}));
}

TEST_F(GripEngineTest, TheEngineLeavesTheMessageLoopWhenDestroyed) {
  {
    GripEngine engine;
    engine.select(OdArray<OdDbObjectId>{segment});
  }
  const CPoint end = pixelOf({10, 0, 0});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, end.x, end.y);
  vqHostPumpMessage(down);  // nobody listens; nothing breaks
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, end.x + 10, end.y);
  vqHostPumpMessage(up);
  EXPECT_TRUE(openSegment(segment)->end.isEqualTo({10, 0, 0}));
}

// An entity that cannot be copied gets no drag copies, but the drag goes on and the release
// still changes the entity, as a viewer that only loses its preview would do.
TEST_F(GripEngineTest, AnEntityThatCannotBeCopiedIsStillDragged) {
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment});
  segmentFilingFails() = true;
  const CPoint end = pixelOf({10, 0, 0});
  GripEngine::Outcome outcome = GripEngine::Outcome::kNone;
  EXPECT_NO_THROW(outcome =
                      engine.dragGrip(1, {CPoint(end.x + 5, end.y), CPoint(end.x + 10, end.y)}));
  EXPECT_EQ(outcome, GripEngine::Outcome::kApplied);
  EXPECT_EQ(engine.copiesMade(), 0);
  EXPECT_TRUE(engine.dragCopy().isNull());
  HostTestSegmentPtr seg = openSegment(segment);
  ASSERT_FALSE(seg.isNull());
  EXPECT_EQ(seg->end, OdGePoint3d(20, 0, 0));
  EXPECT_EQ(seg->start, OdGePoint3d(0, 0, 0));
}

// An entity that throws while it reports its grips shows none; the others keep theirs, and a
// drag of another entity that ends with a fresh collection does not throw either.
TEST_F(GripEngineTest, AnEntityWhoseGripsFailShowsNone) {
  const OdDbObjectId points = addPoints(db.get(), OdGePoint3dArray{{50, 0, 0}, {60, 0, 0}});
  segmentGripsFail() = true;
  GripEngine engine;
  EXPECT_NO_THROW(engine.select(OdArray<OdDbObjectId>{segment, points}));
  ASSERT_EQ(engine.grips().size(), 2u);
  for (const GripEngine::Grip& g : engine.grips()) EXPECT_EQ(g.entityId, points);
  const CPoint p = pixelOf({60, 0, 0});
  GripEngine::Outcome outcome = GripEngine::Outcome::kNone;
  EXPECT_NO_THROW(outcome = engine.dragGrip(1, {CPoint(p.x + 5, p.y)}));
  EXPECT_EQ(outcome, GripEngine::Outcome::kApplied);
  EXPECT_EQ(engine.grips().size(), 2u);
  segmentGripsFail() = false;
  engine.refresh();
  EXPECT_EQ(engine.grips().size(), 5u);
}

// ---- the grips after a drag -------------------------------------------------------------------

// Three segments selected, the second dragged by its end grip while something else may happen
// between the last mouse move and the end of the drag. Afterwards the engine has asked again
// the dragged segment and whatever else changed, kept the grip records of the rest, and shows
// exactly the grips that collecting the whole selection afresh gives.
struct AfterDragCase {
  const char* name;
  std::function<void(const OdDbObjectId* segments)> meanwhile;  // may be empty
  bool filterArmed;  // the filter turns the release into an Escape and moves every entity
  bool escape;       // an Escape typed ends the drag instead of the release
  std::vector<int> askedAgain;  // which segments are asked for their grips at the end
  std::vector<int> showing;     // whose grips are shown afterwards, in order
};

void moveUp(const OdDbObjectId& id) {
  OdDbEntityPtr e = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
  ASSERT_FALSE(e.isNull());
  e->transformBy(OdGeMatrix3d::translation(OdGeVector3d(0, 50, 0)));
}

TEST_F(GripEngineTest, AfterADragOnlyWhatChangedIsAskedForGripsAgain) {
  const AfterDragCase cases[] = {
      {"a plain drag", nullptr, false, false, {1}, {0, 1, 2}},
      {"an Escape typed during the drag", nullptr, false, true, {1}, {0, 1, 2}},
      {"the filter moves every selected entity", nullptr, true, false, {0, 1, 2}, {0, 1, 2}},
      {"another selected entity is changed",
       [](const OdDbObjectId* s) { moveUp(s[2]); },
       false,
       false,
       {1, 2},
       {0, 1, 2}},
      {"another selected entity is erased",
       [](const OdDbObjectId* s) {
         OdDbObjectPtr obj = s[0].openObject(OdDb::kForWrite);
         ASSERT_EQ(obj->erase(), eOk);
       },
       false,
       false,
       {1},
       {1, 2}},
      {"the zoom changes",
       [](const OdDbObjectId*) { ASSERT_TRUE(vqHostSetZoom(0.5)); },
       false,
       false,
       {0, 1, 2},
       {0, 1, 2}},
      {"the view direction changes",
       [](const OdDbObjectId*) {
         VqHostView v = vqHostGetView();
         v.direction = OdGeVector3d(0, -1, 1);
         ASSERT_TRUE(vqHostSetView(v));
       },
       false,
       false,
       {0, 1, 2},
       {0, 1, 2}},
      {"the UCS turns",
       [this](const OdDbObjectId*) {
         vqHostSetUcs(db.get(), OdGePoint3d::kOrigin, OdGeVector3d::kYAxis, -OdGeVector3d::kXAxis);
       },
       false,
       false,
       {0, 1, 2},
       {0, 1, 2}},
      {"the grip size changes",
       [](const OdDbObjectId*) {
         resbuf rb;
         rb.restype = RTSHORT;
         rb.resval.rint = 7;
         ASSERT_EQ(yxedSetVar(L"GRIPSIZE", &rb), RTNORM);
       },
       false,
       false,
       {0, 1, 2},
       {0, 1, 2}},
      {"the selection changes order and loses a member",
       [](const OdDbObjectId* s) {
         vqHostSetPickFirst(OdArray<OdDbObjectId>{s[2], s[1]});
       },
       false,
       false,
       {1, 2},
       {2, 1}},
  };
  yxedRegisterFilterWinMsg(&escapeOnReleaseFilter);
  for (const AfterDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    vqHostSetWorldUcs(db.get());
    ASSERT_TRUE(vqHostSetView(VqHostView()));
    resbuf size;
    size.restype = RTSHORT;
    size.resval.rint = 5;
    ASSERT_EQ(yxedSetVar(L"GRIPSIZE", &size), RTNORM);
    g_filterArmed = c.filterArmed;
    OdDbObjectId s[3];
    for (int i = 0; i < 3; ++i)
      s[i] = addSegment(db.get(), {0, 20.0 * (i + 1), 0}, {10, 20.0 * (i + 1), 0});
    GripEngine engine;
    engine.select(OdArray<OdDbObjectId>{s[0], s[1], s[2]});
    ASSERT_EQ(engine.grips().size(), 9u);
    const CPoint end = pixelOf({10, 40, 0});
    ASSERT_EQ(engine.gripAtPixel(end.x, end.y), 4);
    MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, end.x, end.y);
    vqHostPumpMessage(down);
    ASSERT_TRUE(engine.isDragging());
    MSG move = vqHostMouseMessage(WM_MOUSEMOVE, end.x + 10, end.y);
    vqHostPumpMessage(move);
    if (c.meanwhile) c.meanwhile(s);
    gripRequestLog().clear();
    if (c.escape) {
      MSG esc = vqHostCharMessage(VK_ESCAPE);
      vqHostPumpMessage(esc);
    } else {
      MSG up = vqHostMouseMessage(WM_LBUTTONUP, end.x + 10, end.y);
      vqHostPumpMessage(up);
    }
    ASSERT_FALSE(engine.isDragging());

    std::vector<OdDbObjectId> asked = gripRequestLog(), expectedAsked;
    for (int i : c.askedAgain) expectedAsked.push_back(s[i]);
    std::sort(asked.begin(), asked.end());
    std::sort(expectedAsked.begin(), expectedAsked.end());
    EXPECT_EQ(asked, expectedAsked);

    // What is shown is what collecting afresh shows.
    std::vector<OdDbObjectId> owners;
    std::vector<OdGePoint3d> points;
    for (const GripEngine::Grip& g : engine.grips()) {
      if (owners.empty() || owners.back() != g.entityId) owners.push_back(g.entityId);
      points.push_back(g.point);
    }
    std::vector<OdDbObjectId> expectedOwners;
    for (int i : c.showing) expectedOwners.push_back(s[i]);
    EXPECT_EQ(owners, expectedOwners);
    engine.refresh();
    ASSERT_EQ(engine.grips().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
      EXPECT_TRUE(engine.grips()[i].point.isEqualTo(points[i])) << "grip " << i;
    engine.clearSelection();
  }
  g_filterArmed = false;
}

// An entity whose grips failed is asked again after a drag of another one, so that grips
// that fail only for a while come back.
TEST_F(GripEngineTest, AnEntityWhoseGripsFailedIsAskedAgainAfterADrag) {
  const OdDbObjectId points = addPoints(db.get(), OdGePoint3dArray{{50, 0, 0}, {60, 0, 0}});
  segmentGripsFail() = true;
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment, points});
  ASSERT_EQ(engine.grips().size(), 2u);
  segmentGripsFail() = false;
  const CPoint p = pixelOf({60, 0, 0});
  EXPECT_EQ(engine.dragGrip(1, {CPoint(p.x + 5, p.y)}), GripEngine::Outcome::kApplied);
  EXPECT_EQ(engine.grips().size(), 5u);
}

// An entity of the selection that gains a grip during a drag of another one: the list is put
// together anew, and equals a fresh collection of the whole selection.
TEST_F(GripEngineTest, AfterADragAnEntityWithMoreGripsGetsThemAll) {
  const OdDbObjectId points = addPoints(db.get(), OdGePoint3dArray{{50, 0, 0}, {60, 0, 0}});
  const OdDbObjectId other = addSegment(db.get(), {0, 30, 0}, {10, 30, 0});
  GripEngine engine;
  engine.select(OdArray<OdDbObjectId>{segment, points, other});
  ASSERT_EQ(engine.grips().size(), 8u);
  const CPoint end = pixelOf({10, 0, 0});
  MSG down = vqHostMouseMessage(WM_LBUTTONDOWN, end.x, end.y);
  vqHostPumpMessage(down);
  ASSERT_TRUE(engine.isDragging());
  {
    HostTestPointsPtr p = HostTestPoints::cast(points.openObject(OdDb::kForWrite).get());
    ASSERT_FALSE(p.isNull());
    p->points.append(OdGePoint3d(70, 0, 0));
  }
  MSG up = vqHostMouseMessage(WM_LBUTTONUP, end.x + 5, end.y);
  vqHostPumpMessage(up);
  ASSERT_EQ(engine.lastOutcome(), GripEngine::Outcome::kApplied);
  std::vector<std::pair<OdDbObjectId, OdGePoint3d>> shown;
  for (const GripEngine::Grip& g : engine.grips()) shown.emplace_back(g.entityId, g.point);
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_TRUE(shown[1].second.isEqualTo({15, 0, 0})) << "the dragged end";
  EXPECT_TRUE(shown[5].second.isEqualTo({70, 0, 0})) << "the new point";
  EXPECT_EQ(shown[8].first, other);
  engine.refresh();
  ASSERT_EQ(engine.grips().size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(engine.grips()[i].entityId, shown[i].first) << i;
    EXPECT_TRUE(engine.grips()[i].point.isEqualTo(shown[i].second)) << i;
    EXPECT_EQ(engine.grips()[i].index, i < 3   ? static_cast<int>(i)
                                       : i < 6 ? static_cast<int>(i) - 3
                                               : static_cast<int>(i) - 6)
        << i;
  }
}

}  // namespace

namespace {

// The grips of an engine as (entity, point, index) in order, to compare two engines.
struct GripView {
  OdDbObjectId id;
  OdGePoint3d point;
  int index;
  bool operator==(const GripView& o) const {
    return id == o.id && point.isEqualTo(o.point) && index == o.index;
  }
};
std::vector<GripView> gripsOf(const GripEngine& engine) {
  std::vector<GripView> out;
  for (const GripEngine::Grip& g : engine.grips()) out.push_back({g.entityId, g.point, g.index});
  return out;
}
void PrintTo(const GripView& g, std::ostream* os) {
  *os << "#" << g.id.handle() << " (" << g.point.x << ", " << g.point.y << ") " << g.index;
}

}  // namespace

// Selections far longer than the walks look ahead, changed at both ends and in the middle
// (erased members, members moved, entities made where erased ones were, a new order): after
// every change the engine's grips are those a new engine collects for the same selection, and
// a drag of the last member's grip moves that member.
TEST_F(GripEngineTest, BigSelectionsChangedAnywhereKeepTheGripsOfAFreshEngine) {
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 40; ++i)
    ids.push_back(addSegment(db.get(), {i * 20.0, 0, 0}, {i * 20.0 + 10, 0, 0}));
  auto arrayOf = [](const std::vector<OdDbObjectId>& v) {
    OdArray<OdDbObjectId> a;
    for (const OdDbObjectId& id : v) a.push_back(id);
    return a;
  };
  auto matchesFresh = [&](const GripEngine& engine) {
    GripEngine fresh;
    fresh.select(vqHostPickFirst());
    EXPECT_EQ(gripsOf(engine), gripsOf(fresh));
  };
  GripEngine engine;
  engine.select(arrayOf(ids));
  ASSERT_EQ(engine.grips().size(), 3 * ids.size());
  matchesFresh(engine);

  // Erased near the start, within the look-ahead of the end, and in the middle; moved too.
  for (int k : {0, 3, 20, 33, 38}) {
    OdDbObjectPtr obj = ids[static_cast<size_t>(k)].openObject(OdDb::kForWrite);
    ASSERT_EQ(obj->erase(), eOk);
  }
  for (int k : {1, 9, 39}) moveUp(ids[static_cast<size_t>(k)]);
  // New entities may take the memory the erased ones had.
  for (int i = 0; i < 5; ++i) addSegment(db.get(), {i * 7.0, 300, 0}, {i * 7.0 + 1, 300, 0});
  engine.refresh();
  matchesFresh(engine);

  // A drag of the last member's first grip, then the refresh that keeps unchanged members.
  const GripEngine::Grip last = engine.grips().back();
  int lastFirst = -1;
  for (size_t i = 0; i < engine.grips().size(); ++i)
    if (engine.grips()[i].entityId == last.entityId) {
      lastFirst = static_cast<int>(i);
      break;
    }
  ASSERT_GE(lastFirst, 0);
  const OdGePoint3d before = engine.grips()[static_cast<size_t>(lastFirst)].point;
  const CPoint from = pixelOf(before);
  EXPECT_EQ(engine.dragGrip(lastFirst, {CPoint(from.x + 4, from.y), CPoint(from.x + 8, from.y)}),
            GripEngine::Outcome::kApplied);
  EXPECT_FALSE(engine.grips()[static_cast<size_t>(lastFirst)].point.isEqualTo(before));
  matchesFresh(engine);

  // A new order of the same members, and a shorter selection, from the same engine.
  std::vector<OdDbObjectId> reversed(ids.rbegin(), ids.rend());
  engine.select(arrayOf(reversed));
  matchesFresh(engine);
  engine.select(arrayOf(std::vector<OdDbObjectId>(ids.begin() + 5, ids.begin() + 12)));
  matchesFresh(engine);
  engine.clearSelection();
  EXPECT_TRUE(engine.grips().empty());
  EXPECT_TRUE(vqHostPickFirst().isEmpty());
}

// The grip list grows ahead of the selection by what the entities so far project: entities with
// few grips first and many later make it fall short several times, in the middle of an entity
// too. Every entity still has its own grips, in the selection's order.
TEST_F(GripEngineTest, GripsOfEntitiesWithFewThenManyGripsAreEachEntitysOwn) {
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 300; ++i)
    ids.push_back(addSegment(db.get(), {i * 20.0, 0, 0}, {i * 20.0 + 10, 0, 0}));
  for (int i = 0; i < 12; ++i) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    for (unsigned v = 0; v < 150u; ++v)
      pl->addVertexAt(v, OdGePoint2d(i * 50.0 + v, 100.0 + (v % 7)));
    ids.push_back(db->addEntity(pl.get(), db->getModelSpaceId()));
  }
  OdArray<OdDbObjectId> all;
  for (const OdDbObjectId& id : ids) all.push_back(id);
  std::vector<GripView> expected;
  for (const OdDbObjectId& id : ids) {
    GripEngine alone;
    alone.select(OdArray<OdDbObjectId>{id});
    ASSERT_FALSE(alone.grips().empty());
    const std::vector<GripView> own = gripsOf(alone);
    expected.insert(expected.end(), own.begin(), own.end());
  }
  GripEngine engine;
  engine.select(all);
  EXPECT_EQ(gripsOf(engine), expected);
  EXPECT_GT(engine.grips().size(), 300u * 3 + 12u * 100);
}
