// Grip records of the notes, their glyphs and their ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "DbObjectId.h"
#include "Gi/GiRecorder.h"
#include "NoteGripData.h"
#include "OdHeap.h"
#include "host_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

// The 1e-9 tolerance absorbs rounding: the rotated corners come from sine and cosine, so exact
// equality of doubles would fail.
bool near(const OdGePoint3d& a, const OdGePoint3d& b) {
  return a.isEqualTo(b, OdGeTol(1e-9));
}

std::string str(const OdGePoint3d& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// A rectangle frame of 40 x 20 centred on (100, 50), turned by 30 degrees: its corners in
// order and, for the corner at index i, the vectors along its two edges to the neighbours.
struct RotatedFrame {
  // Clockwise in the frame's own axes, from top left to bottom left. edgesAt() relies on
  // neighbours having adjacent indices, with 3 wrapping round to 0.
  OdGePoint3d corners[4];
  OdGeVector3dArray edgesAt(int i) const {
    OdGeVector3dArray edges;
    edges.append(corners[(i + 1) % 4] - corners[i]);
    // Adding 3 modulo 4 steps back by one without going negative. For corner 0 the neighbours are
    // 1 and 3, so the edges are 40 along u and 20 against v.
    edges.append(corners[(i + 3) % 4] - corners[i]);
    return edges;
  }
};

RotatedFrame frameRotatedBy30() {
  const double a = 30.0 * kPi / 180.0;
  // u and v are perpendicular unit vectors, so the multiples 20 and 10 below are the half width
  // and half height. Corner 0 lands near (77.68, 48.66).
  const OdGeVector3d u(std::cos(a), std::sin(a), 0), v(-std::sin(a), std::cos(a), 0);
  const OdGePoint3d c(100, 50, 0);
  RotatedFrame f;
  f.corners[0] = c - u * 20 + v * 10;  // top left
  f.corners[1] = c + u * 20 + v * 10;
  f.corners[2] = c + u * 20 - v * 10;  // bottom right
  f.corners[3] = c - u * 20 - v * 10;
  return f;
}

// Fixture for tests that run a glyph callback against a recorder and then inspect what was drawn.
// drawGrip() takes the callback from the record itself, so a test also covers the choice
// AppendNoteGrip made for the requested kind.
class GlyphTest : public HostFixture {
 protected:
  // Draws grip `index` of `grips` through its callback as the host does.
  void drawGrip(const OdDbGripDataPtrArray& grips, unsigned index, int gripSize,
                OdDbGripOperations::DrawType type = OdDbGripOperations::kWarmGrip,
                OdGePoint3d* imagePoint = nullptr) {
    // The callback takes a non-const record, so the constness that comes with the array is cast
    // away here.
    OdDbGripData* pGrip = const_cast<OdDbGripData*>(grips[index].get());
    // Keeps a record with the default glyph, whose callback is null, from being called. A failed
    // ASSERT leaves only this helper, so the calling test still runs on to its own checks.
    ASSERT_NE(pGrip->viewportDraw(), nullptr);
    pGrip->viewportDraw()(pGrip, rec.viewportDraw(), OdDbObjectId::kNull, type, imagePoint,
                          gripSize);
  }
  const NoteGripData& noteGrip(const OdDbGripDataPtrArray& grips, unsigned index) {
    const NoteGripData* p = dynamic_cast<const NoteGripData*>(grips[index].get());
    EXPECT_NE(p, nullptr);
    return *p;
  }

  // Collects the drawn primitives together with the traits in force. gtest builds a new fixture
  // for each test, so nothing carries over between tests, but a test that draws repeatedly has to
  // clear it between draws.
  OdGiRecorder rec;
};

// ---- making records ---------------------------------------------------------------------

TEST(NoteGripDataRecord, DefaultConstructionLeavesEverythingUnset) {
  // Kind 0, a null callback and no edges are also what AppendNoteGrip stores for the default
  // glyph, as the table in the next test shows.
  NoteGripData grip;
  EXPECT_EQ(grip.appData(), nullptr);
  EXPECT_TRUE(near(grip.gripPoint(), OdGePoint3d(0, 0, 0)));
  EXPECT_EQ(grip.viewportDraw(), nullptr);
  EXPECT_EQ(grip.worldDraw(), nullptr);
  EXPECT_EQ(grip.hotGripFunc(), nullptr);
  EXPECT_EQ(grip.hoverFunc(), nullptr);
  EXPECT_EQ(grip.gripOpStatFunc(), nullptr);
  EXPECT_EQ(grip.toolTipFunc(), nullptr);
  EXPECT_TRUE(grip.edgeVectors.isEmpty());
  EXPECT_EQ(grip.glyphKind, 0);
}

TEST(NoteGripDataRecord, AppendedRecordsCarryNumberPointGlyphAndEdges) {
  // The same two edges are offered to every case. Kinds that draw no edges are expected to drop
  // them, which is why storedEdges is 0 for the default and circle rows.
  OdGeVector3dArray edges;
  edges.append(OdGeVector3d(3, 0, 0));
  edges.append(OdGeVector3d(0, -4, 0));
  struct Case {
    const char* name;
    int number;
    int kind;
    GripViewportDrawPtr callback;
    int storedKind;
    unsigned storedEdges;
  };
  // Kinds 9 and -1 match no glyph and have to fall back to kind 0 without a callback. After the
  // first row the numbers differ from the row index, so a record that stored its position in the
  // array would be caught.
  const Case cases[] = {
      {"default", 0, kNoteGlyphDefault, nullptr, 0, 0},
      {"circle", 2, kNoteGlyphCircle, DrawGripCircle, 1, 0},
      {"square_and_edges", 4, kNoteGlyphSquareAndEdges, DrawGripSquareAndEdges, 2, 2},
      {"edges", 5, kNoteGlyphEdges, DrawGripEdges, 3, 2},
      {"unknown_kind_is_default", 6, 9, nullptr, 0, 0},
      {"negative_kind_is_default", 7, -1, nullptr, 0, 0}};
  OdDbGripDataPtrArray grips;
  for (const Case& c : cases)
    AppendNoteGrip(grips, c.number, OdGePoint3d(c.number, 1, 2), c.kind, edges);
  // Has to stop the test on a mismatch, because the loop below uses the grip index to look up the
  // row in cases.
  ASSERT_EQ(grips.size(), sizeof(cases) / sizeof(cases[0]));
  for (unsigned i = 0; i < grips.size(); ++i) {
    const Case& c = cases[i];
    const NoteGripData* p = dynamic_cast<const NoteGripData*>(grips[i].get());
    ASSERT_NE(p, nullptr) << c.name;
    // The number travels in the pointer value itself: 4 is stored as address 4 and 0 as a null
    // pointer. It must be converted back to an integer and never dereferenced.
    EXPECT_EQ(reinterpret_cast<OdIntPtr>(p->appData()), static_cast<OdIntPtr>(c.number)) << c.name;
    EXPECT_TRUE(near(p->gripPoint(), OdGePoint3d(c.number, 1, 2))) << c.name;
    EXPECT_EQ(p->viewportDraw(), c.callback) << c.name;
    EXPECT_EQ(p->glyphKind, c.storedKind) << c.name;
    EXPECT_EQ(p->edgeVectors.size(), c.storedEdges) << c.name;
    EXPECT_EQ(p->worldDraw(), nullptr) << c.name;
    // The raw pointer p takes no reference, so the count of 1 belongs to the array element alone.
    EXPECT_EQ(grips[i].numRefs(), 1) << c.name << ": the array is the only owner";
  }
}

TEST(NoteGripDataRecord, RecordsMadeFromOneListKeepSeparateEdges) {
  OdGeVector3dArray edges;
  edges.append(OdGeVector3d(1, 0, 0));
  OdDbGripDataPtrArray grips;
  AppendNoteGrip(grips, 0, OdGePoint3d(0, 0, 0), kNoteGlyphEdges, edges);
  AppendNoteGrip(grips, 1, OdGePoint3d(5, 0, 0), kNoteGlyphEdges, edges);

  NoteGripData* second = dynamic_cast<NoteGripData*>(grips[1].get());
  ASSERT_NE(second, nullptr);
  // Growing the list and overwriting an element are both tried, since either one could reach the
  // first record if the two shared storage.
  second->edgeVectors.append(OdGeVector3d(0, 1, 0));
  second->edgeVectors[0] = OdGeVector3d(9, 9, 9);
  // The caller's list changes as well. Afterwards the first record must still hold only (1, 0, 0),
  // and the second must have two edges, not three.
  edges.append(OdGeVector3d(0, 0, 7));

  const NoteGripData* first = dynamic_cast<const NoteGripData*>(grips[0].get());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->edgeVectors.size(), 1u);
  EXPECT_TRUE(first->edgeVectors[0].isEqualTo(OdGeVector3d(1, 0, 0)));
  EXPECT_EQ(second->edgeVectors.size(), 2u);
}

TEST(NoteGripDataRecord, DestroyingTheArrayFreesEveryRecordAndItsEdges) {
  const RotatedFrame frame = frameRotatedBy30();
  // Taken before the array exists and compared after its scope has closed, so a record, edge list
  // or array buffer left behind shows up as a difference.
  const long before = odrxLiveBlockCount();
  {
    OdDbGripDataPtrArray grips;
    for (int i = 0; i < 4; ++i)
      AppendNoteGrip(grips, i, frame.corners[i], kNoteGlyphSquareAndEdges, frame.edgesAt(i));
    // Records without edges are mixed in, so both forms are covered: four with two edges each and
    // two with none.
    AppendNoteGrip(grips, 4, OdGePoint3d(0, 0, 0), kNoteGlyphCircle);
    AppendNoteGrip(grips, 5, OdGePoint3d(1, 1, 0));
    // Shows that the counter sees these allocations. Without this check the final comparison could
    // hold even if nothing were counted.
    EXPECT_GT(odrxLiveBlockCount(), before);
    // A copy of the array shares the records; both go at the end of the scope.
    OdDbGripDataPtrArray copyOfArray = grips;
    EXPECT_EQ(copyOfArray.size(), 6u);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

TEST(NoteGripDataRecord, ARecordStillHeldElsewhereOutlivesTheArray) {
  const long before = odrxLiveBlockCount();
  OdDbGripDataPtr kept;
  {
    OdGeVector3dArray edges;
    edges.append(OdGeVector3d(2, 0, 0));
    OdDbGripDataPtrArray grips;
    AppendNoteGrip(grips, 0, OdGePoint3d(0, 0, 0), kNoteGlyphEdges, edges);
    AppendNoteGrip(grips, 1, OdGePoint3d(3, 0, 0), kNoteGlyphEdges, edges);
    // Adds a second reference to the record. When the scope ends the array drops its own, which
    // brings the count back to 1.
    kept = grips[1];
  }
  ASSERT_FALSE(kept.isNull());
  EXPECT_EQ(kept.numRefs(), 1);
  const NoteGripData* p = dynamic_cast<const NoteGripData*>(kept.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->edgeVectors.size(), 1u);
  // Releases the last reference, so p must not be used from here on. It has to come before the
  // count, because the record and its edge list are live blocks until then.
  kept = OdDbGripDataPtr();
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// ---- the glyphs ---------------------------------------------------------------------------

struct ZoomCase {
  // Also becomes the last part of the test name, so it has to be unique and may hold only letters,
  // digits and underscores.
  const char* name;
  // Turns a grip size in pixels into drawing units. A size of 5 gives a radius or half side of 5,
  // 10 or 1.25 at the three zooms used below.
  double unitsPerPixel;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ZoomCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ZoomCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture, so each TEST_P below runs once
// per zoom with the same drawGrip() and recorder.
class GlyphZoomTable : public GlyphTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(GlyphZoomTable, CircleHasTheRadiusOfTheGripSizeAndIsFilled) {
  ASSERT_TRUE(vqHostSetZoom(GetParam().unitsPerPixel));
  const double h = 5.0 * GetParam().unitsPerPixel;
  OdDbGripDataPtrArray grips;
  // The nonzero z reveals a glyph that drops the elevation of the grip point.
  const OdGePoint3d centre(30, -20, 4);
  AppendNoteGrip(grips, 4, centre, kNoteGlyphCircle);
  // Filling is switched off first, so finding it on afterwards proves that the glyph set it.
  rec.traits().setFillType(kOdGiFillNever);
  drawGrip(grips, 0, 5);

  ASSERT_EQ(rec.size(), 1u) << rec.describe();
  const OdGiRecord& circle = rec[0];
  EXPECT_EQ(circle.kind, OdGiRecord::kCircle);
  EXPECT_TRUE(near(circle.center, centre)) << str(circle.center);
  EXPECT_DOUBLE_EQ(circle.radius, h);
  EXPECT_TRUE(circle.normal.isEqualTo(OdGeVector3d::kZAxis));
  EXPECT_EQ(circle.traits.fillType, kOdGiFillAlways);
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillAlways);  // left on
}

TEST_P(GlyphZoomTable, SquareStaysOnTheWorldAxesWhileEdgesFollowARotatedFrame) {
  ASSERT_TRUE(vqHostSetZoom(GetParam().unitsPerPixel));
  const double h = 5.0 * GetParam().unitsPerPixel;
  const RotatedFrame frame = frameRotatedBy30();
  OdDbGripDataPtrArray grips;
  // Opposite corners are used because their edges point in opposite directions: along +u and -v at
  // corner 0, along -u and +v at corner 2.
  AppendNoteGrip(grips, 0, frame.corners[0], kNoteGlyphSquareAndEdges, frame.edgesAt(0));
  AppendNoteGrip(grips, 2, frame.corners[2], kNoteGlyphSquareAndEdges, frame.edgesAt(2));

  for (unsigned g = 0; g < 2; ++g) {
    SCOPED_TRACE(g);
    rec.clear();
    // The previous pass left filling on, so it is switched off again to make each grip prove that
    // it sets the fill itself.
    rec.traits().setFillType(kOdGiFillNever);
    drawGrip(grips, g, 5);
    const int cornerIndex = g == 0 ? 0 : 2;
    const OdGePoint3d c = frame.corners[cornerIndex];

    // The order matters for the indices below: the square comes first, then one line per edge in
    // the order of edgesAt().
    ASSERT_EQ(rec.size(), 3u) << rec.describe();
    const OdGiRecord& square = rec[0];
    ASSERT_EQ(square.kind, OdGiRecord::kPolygon);
    ASSERT_EQ(square.points.size(), 4u);
    // The corner order is part of the check: lower left, upper left, upper right, lower right.
    const OdGePoint3d expected[4] = {c + OdGeVector3d(-h, -h, 0), c + OdGeVector3d(-h, h, 0),
                                     c + OdGeVector3d(h, h, 0), c + OdGeVector3d(h, -h, 0)};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(near(square.points[i], expected[i])) << i << " " << str(square.points[i]);
    EXPECT_EQ(square.traits.fillType, kOdGiFillAlways);
    // Side 2h, parallel to the world axes although the frame is turned.
    EXPECT_NEAR(square.points[2].x - square.points[1].x, 2 * h, 1e-9);
    EXPECT_NEAR(square.points[1].y - square.points[0].y, 2 * h, 1e-9);

    const OdGeVector3dArray edges = frame.edgesAt(cornerIndex);
    for (unsigned e = 0; e < 2; ++e) {
      const OdGiRecord& line = rec[1 + e];
      ASSERT_EQ(line.kind, OdGiRecord::kPolyline);
      ASSERT_EQ(line.points.size(), 2u);
      EXPECT_TRUE(near(line.points[0], c));
      // The line spans the whole edge vector, so its length stays 40 or 20 at every zoom while the
      // square scales with h.
      EXPECT_TRUE(near(line.points[1], c + edges[e])) << str(line.points[1]);
      EXPECT_FALSE(line.hasNormal);
      EXPECT_EQ(line.baseSubEntMarker, -1);
      // The edge lies along the frame, 30 degrees (or 30 + 90k) off the world x axis.
      const double angle =
          std::fmod(std::atan2(edges[e].y, edges[e].x) * 180.0 / kPi + 360.0, 90.0);
      // Adding 360 keeps the fmod argument positive. The edge along -v at corner 0 points to -60
      // degrees, which becomes 300 and leaves 30 modulo 90.
      EXPECT_NEAR(angle, 30.0, 1e-9);
    }
  }
}

TEST_P(GlyphZoomTable, EdgesAloneIgnoreTheGripSizeAndTheFill) {
  ASSERT_TRUE(vqHostSetZoom(GetParam().unitsPerPixel));
  const RotatedFrame frame = frameRotatedBy30();
  OdDbGripDataPtrArray grips;
  AppendNoteGrip(grips, 1, frame.corners[1], kNoteGlyphEdges, frame.edgesAt(1));
  rec.traits().setFillType(kOdGiFillNever);
  // Sizes far apart must give the same two lines, because their ends depend only on the grip point
  // and the edge vectors.
  for (int gripSize : {1, 5, 50}) {
    rec.clear();
    drawGrip(grips, 0, gripSize);
    ASSERT_EQ(rec.size(), 2u) << rec.describe();
    for (unsigned e = 0; e < 2; ++e) {
      EXPECT_EQ(rec[e].kind, OdGiRecord::kPolyline);
      EXPECT_TRUE(near(rec[e].points[0], frame.corners[1]));
      EXPECT_TRUE(near(rec[e].points[1], frame.corners[1] + frame.edgesAt(1)[e]));
      EXPECT_EQ(rec[e].traits.fillType, kOdGiFillNever);
    }
  }
  // Unlike the circle and the square, this glyph must leave the caller's fill setting as it found
  // it.
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);
}

INSTANTIATE_TEST_SUITE_P(Zooms, GlyphZoomTable,
                         ::testing::Values(ZoomCase{"one_unit_per_pixel", 1.0},
                                           ZoomCase{"two_units_per_pixel", 2.0},
                                           ZoomCase{"quarter_unit_per_pixel", 0.25}),
                         [](const ::testing::TestParamInfo<ZoomCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(GlyphTest, EdgeGlyphWithoutEdgesDrawsNothing) {
  OdDbGripDataPtrArray grips;
  // With no edge list passed the record keeps its edge kind and callback, so drawGrip() does reach
  // the glyph, which then has nothing to loop over.
  AppendNoteGrip(grips, 0, OdGePoint3d(1, 2, 3), kNoteGlyphEdges);
  rec.traits().setFillType(kOdGiFillNever);
  drawGrip(grips, 0, 5);
  EXPECT_TRUE(rec.empty()) << rec.describe();
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);
}

TEST_F(GlyphTest, GlyphsIgnoreTheDrawTypeAndTheImagePoint) {
  const RotatedFrame frame = frameRotatedBy30();
  OdDbGripDataPtrArray grips;
  AppendNoteGrip(grips, 0, frame.corners[0], kNoteGlyphSquareAndEdges, frame.edgesAt(0));
  AppendNoteGrip(grips, 1, OdGePoint3d(7, 8, 0), kNoteGlyphCircle);
  AppendNoteGrip(grips, 2, frame.corners[3], kNoteGlyphEdges, frame.edgesAt(3));

  for (unsigned g = 0; g < grips.size(); ++g) {
    rec.clear();
    // The reference is drawn as a warm grip without an image point, the defaults of drawGrip().
    drawGrip(grips, g, 5);
    const std::string reference = rec.describe();
    // An empty reference would let the comparisons below pass for a glyph that draws nothing at
    // all.
    ASSERT_FALSE(reference.empty());
    // Lies far from all three grip points, so a glyph that drew at the image point would change
    // the description.
    OdGePoint3d image(500, 500, 0);
    for (auto type : {OdDbGripOperations::kHoverGrip, OdDbGripOperations::kHotGrip,
                      OdDbGripOperations::kDragImageGrip}) {
      rec.clear();
      drawGrip(grips, g, 5, type, &image);
      EXPECT_EQ(rec.describe(), reference) << "grip " << g << " draw type " << type;
    }
  }
}

TEST_F(GlyphTest, GlyphsWithoutARecordOrContextDrawNothing) {
  NoteGripData grip;
  // Gives the edge glyphs something to draw, so an empty recorder is not simply the result of an
  // empty edge list.
  grip.edgeVectors.append(OdGeVector3d(1, 0, 0));
  const GripViewportDrawPtr glyphs[] = {DrawGripCircle, DrawGripSquareAndEdges, DrawGripEdges};
  for (GripViewportDrawPtr glyph : glyphs) {
    // The callbacks are called directly because drawGrip() always passes a record and a context.
    glyph(nullptr, rec.viewportDraw(), OdDbObjectId::kNull, OdDbGripOperations::kWarmGrip, nullptr,
          5);
    // With no context nothing could reach the recorder anyway. What this call shows is that the
    // glyph returns without using the null pointer.
    glyph(&grip, nullptr, OdDbObjectId::kNull, OdDbGripOperations::kWarmGrip, nullptr, 5);
  }
  EXPECT_TRUE(rec.empty()) << rec.describe();
}

}  // namespace
