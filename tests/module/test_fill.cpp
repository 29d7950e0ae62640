// Background fill of the notes (solid hatches over outlines) and the outline width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "DbPolyline.h"
#include "Gi/GiRecorder.h"
#include "NoteRxFamily.h"
#include "OdHeap.h"
#include "VQNoteBase.h"
#include "fill_spy.h"
#include "host_fixture.h"

// Outside the anonymous namespace: the class family defines members a test does not call.
namespace fill_test {

// A note that lets the tests call the protected fill and width operations.
class FillTestNote : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(FillTestNote);
  FillTestNote() = default;

  using VQNoteBase::DrawHatch;
  using VQNoteBase::FollowsCurrentView;
  using VQNoteBase::GetPolylineWidth;
  // Reads the member as it stands, whereas GetPolylineWidth may recompute and store it first.
  // Comparing the two shows when an update happens.
  double storedWidth() const { return polylineWidth; }
};

VQNOTE_DEFINE_MEMBERS(FillTestNote, VQNoteBase, 2)

}  // namespace fill_test

namespace {

using fill_test::FillTestNote;
typedef OdArray<OdGePoint3d> Outline;

// Adds no closing point; an outline is closed only if the caller repeats its first point.
Outline outline(std::initializer_list<OdGePoint3d> points) {
  Outline o;
  for (const OdGePoint3d& p : points) o.append(p);
  return o;
}

// The loops of every filled primitive the recorder saw, in order.
std::vector<std::vector<OdGePoint3d>> filledLoops(const OdGiRecorder& rec) {
  // Polygons give one loop and polypolygons one for each of their loop sizes. Other primitives,
  // such as lines, are left out, so an empty result does not mean that nothing was drawn.
  std::vector<std::vector<OdGePoint3d>> loops;
  for (const OdGiRecord& r : rec.records()) {
    if (r.kind == OdGiRecord::kPolygon) loops.push_back(r.points);
    if (r.kind == OdGiRecord::kPolyPolygon)
      for (int i = 0; i < static_cast<int>(r.loopSizes.size()); ++i) loops.push_back(r.loop(i));
  }
  return loops;
}

// The 2D shape of a loop, without a repeated closing point, for comparisons that do not
// depend on how the hatch closes its loops.
std::vector<OdGePoint3d> distinctCorners(std::vector<OdGePoint3d> loop) {
  // Removes one repeated end point at most: 0,0 10,0 10,10 0,10 0,0 gives four corners. The size
  // check keeps an outline of a single point, which would otherwise equal itself and vanish.
  if (loop.size() > 1 && loop.back().isEqualTo(loop.front(), OdGeTol(1e-12))) loop.pop_back();
  return loop;
}

// Compares each axis separately and ignores z. A NaN coordinate makes the result false.
bool near2d(const OdGePoint3d& a, const OdGePoint3d& b, double tol = 1e-9) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

class FillTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Has to be read before rxInit, to tell whether the base class was registered before this
    // test. TearDown then unregisters it only if it was not.
    m_registeredBase = VQNoteBase::desc() == nullptr;
    FillTestNote::rxInit();
    // The class tree must be rebuilt after a class is registered, or casts to FillTestNote would
    // not know it.
    odrxBuildClassHierarchy();
    note = FillTestNote::createObject();
    note->SetHatchColorIndex(5);
  }
  void TearDown() override {
    // Objects go first and classes afterwards, the derived one before its base, so that no live
    // note refers to a class description that has been removed.
    note.release();
    db.release();
    HostFixture::TearDown();
    FillTestNote::rxUninit();
    if (m_registeredBase) VQNoteBase::rxUninit();
  }

  OdSmartPtr<FillTestNote> note;
  OdGiRecorder rec;
  bool m_registeredBase = false;
};

// ---- filling outlines --------------------------------------------------------------------

TEST_F(FillTest, NullContextOrPolylineDrawsNothing) {
  const Outline square = outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  OdArray<Outline> several;
  several.append(square);
  OdDbPolylinePtr pPolyline = OdDbPolyline::createObject();
  // Three proper vertices, so the zero result further down can only come from the missing context.
  pPolyline->addVertexAt(0, OdGePoint2d(0, 0));
  pPolyline->addVertexAt(1, OdGePoint2d(1, 0));
  pPolyline->addVertexAt(2, OdGePoint2d(1, 1));

  EXPECT_EQ(note->DrawHatch(nullptr, square), 0);
  EXPECT_EQ(note->DrawHatch(nullptr, several), 0);
  EXPECT_EQ(note->DrawHatch(nullptr, pPolyline.get()), 0);
  // The cast selects the polyline overload of DrawHatch.
  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), static_cast<OdDbPolyline*>(nullptr)), 0);
  EXPECT_TRUE(rec.empty()) << rec.describe();
}

TEST_F(FillTest, FillsTheOutlineInTheHatchColour) {
  const Outline square = outline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), square), 1);
  const auto loops = filledLoops(rec);
  ASSERT_EQ(loops.size(), 1u) << rec.describe();
  const auto corners = distinctCorners(loops[0]);
  ASSERT_EQ(corners.size(), 4u) << rec.describe();
  // Compared index by index, so the fill must keep the outline's starting point and direction as
  // well as its shape.
  for (unsigned i = 0; i < 4; ++i) EXPECT_TRUE(near2d(corners[i], square[i])) << i;
  // Each record carries the traits in force when it was drawn; 5 is the hatch colour given in
  // SetUp.
  for (const OdGiRecord& r : rec.records()) EXPECT_EQ(r.traits.color, 5) << r.describe();
}

struct ClosureCase {
  const char* name;
  OdGeVector3d lastOffset;  // the outline's last point is its first point plus this
  bool closingVertexAdded;
};

// GoogleTest finds this by argument-dependent lookup and would otherwise print the raw bytes of
// the struct, pointer included.
void PrintTo(const ClosureCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosureTable : public FillTest, public ::testing::WithParamInterface<ClosureCase> {};

// A triangle 0-1-2 whose fourth point lies near the first: within 0.0001 it is taken as the
// closing point, otherwise the first point is appended once more.
TEST_P(ClosureTable, ClosesTheOutlineUnlessItEndsAtItsStart) {
  const ClosureCase& c = GetParam();
  const OdGePoint3d first(2, 3, 0);
  const OdGePoint3d last = first + c.lastOffset;
  const Outline o = outline({first, {12, 3, 0}, {7, 11, 0}, last});
  // Must exist before the fill, so that the calls made on the temporary hatch are recorded.
  hatchspy::Recording spy;
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), o), 1);

  ASSERT_EQ(spy.calls().loops.size(), 1u);
  const hatchspy::Loop& loop = spy.calls().loops[0];
  EXPECT_EQ(loop.type, OdDbHatch::kPolyline);
  // With an offset of 0.00005 the fourth point (2.00005, 3) counts as the closing one and four
  // vertices remain. With 0.001 the point (2.001, 3) is an ordinary corner and (2, 3) follows as
  // the fifth.
  ASSERT_EQ(loop.vertices.size(), c.closingVertexAdded ? 5u : 4u);
  // One zero bulge for each vertex: every edge is straight.
  EXPECT_EQ(loop.bulges, std::vector<double>(loop.vertices.size(), 0.0));
  for (unsigned i = 0; i < 4; ++i) {
    // Exact equality on purpose: coordinates are passed on untouched, and a last point within the
    // tolerance is not snapped onto the first.
    EXPECT_EQ(loop.vertices[i].x, o[i].x) << i;
    EXPECT_EQ(loop.vertices[i].y, o[i].y) << i;
  }
  if (c.closingVertexAdded) {
    EXPECT_EQ(loop.vertices[4].x, first.x);
    EXPECT_EQ(loop.vertices[4].y, first.y);
  }
}

// The diagonal case is about 0.000085 long, still inside the tolerance, and the 0.001 cases lie
// ten times beyond it, so rounding cannot decide any of them. The names spell 0.001 with
// underscores because GoogleTest does not accept dots in test names.
INSTANTIATE_TEST_SUITE_P(
    Tolerance, ClosureTable,
    ::testing::Values(ClosureCase{"ends_exactly_at_its_start", OdGeVector3d(0, 0, 0), false},
                      ClosureCase{"ends_within_the_tolerance", OdGeVector3d(0.00005, 0, 0), false},
                      ClosureCase{"ends_within_the_tolerance_diagonally",
                                  OdGeVector3d(0.00006, 0.00006, 0), false},
                      ClosureCase{"ends_0_001_away", OdGeVector3d(0.001, 0, 0), true},
                      ClosureCase{"ends_0_001_away_in_y", OdGeVector3d(0, -0.001, 0), true},
                      ClosureCase{"ends_far_away", OdGeVector3d(-3, 4, 0), true}),
    [](const ::testing::TestParamInfo<ClosureCase>& info) { return std::string(info.param.name); });

TEST_F(FillTest, OneSolidHatchWithOneLoopPerOutline) {
  OdArray<Outline> outlines;
  outlines.append(outline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
  // An empty outline still produces a loop, with no vertices, so loop indices keep matching
  // outline indices.
  outlines.append(Outline());
  outlines.append(outline({{3, 3, 0}, {6, 3, 0}, {6, 6, 0}, {3, 3, 0}}));
  // A single point is its own start and end, so no closing vertex is added.
  outlines.append(outline({{20, 0, 0}}));
  hatchspy::Recording spy;
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), outlines), 1);

  const hatchspy::Calls& calls = spy.calls();
  ASSERT_EQ(calls.loops.size(), 4u);
  const unsigned expectedSizes[] = {5, 0, 4, 1};  // open square closed; empty; closed; one point
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(calls.loops[i].type, OdDbHatch::kPolyline) << i;
    EXPECT_EQ(calls.loops[i].vertices.size(), expectedSizes[i]) << i;
    EXPECT_EQ(calls.loops[i].bulges.size(), expectedSizes[i]) << i;
    // All loops have to share one hatch; in separate hatches an inner outline would be filled over
    // instead of cutting a hole.
    EXPECT_EQ(calls.hatches[i], calls.hatches[0]) << "loop " << i << " went into another hatch";
  }
  // The pattern is set once for the hatch, not once per loop.
  ASSERT_EQ(calls.patterns.size(), 1u);
  EXPECT_EQ(calls.patterns[0].type, OdDbHatch::kPreDefined);
  EXPECT_EQ(calls.patterns[0].name, OdString(L"SOLID"));
}

TEST_F(FillTest, LoopVerticesDropTheElevation) {
  hatchspy::Recording spy;
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), outline({{0, 0, 5}, {4, 0, 5}, {0, 3, 5}})), 1);
  ASSERT_EQ(spy.calls().loops.size(), 1u);
  const std::vector<OdGePoint2d>& v = spy.calls().loops[0].vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_TRUE(v[1].isEqualTo(OdGePoint2d(4, 0)));
  // The added closing vertex is the first point, likewise without its elevation of 5.
  EXPECT_TRUE(v[3].isEqualTo(OdGePoint2d(0, 0)));
}

TEST_F(FillTest, ElevationOfTheOutlineDoesNotMatter) {
  const Outline flat = outline({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  const Outline raised = outline({{0, 0, 5}, {4, 0, 5}, {0, 3, 5}});
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), flat), 1);
  const std::string flatDrawing = rec.describe();
  // Without clearing, the second description would also contain the first drawing and could never
  // match.
  rec.clear();
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), raised), 1);
  // The text covers every recorded primitive with its traits, so this compares more than the
  // corner points.
  EXPECT_EQ(rec.describe(), flatDrawing);
  const auto loops = filledLoops(rec);
  ASSERT_EQ(loops.size(), 1u) << rec.describe();
  for (const auto& loop : loops)
    for (const OdGePoint3d& p : loop) EXPECT_EQ(p.z, 0.0);
}

struct TraitsCase {
  const char* name;
  OdUInt16 callerColor;
  OdUInt16 hatchColor;
};

void PrintTo(const TraitsCase& c, std::ostream* os) {
  *os << c.name;
}

class TraitsTable : public FillTest, public ::testing::WithParamInterface<TraitsCase> {};

TEST_P(TraitsTable, CallersColourIsRestoredAfterTheFill) {
  const TraitsCase& c = GetParam();
  {
    // Replaces the note from SetUp, whose hatch colour is fixed at 5.
    OdSmartPtr<FillTestNote> n = FillTestNote::createObject();
    n->SetHatchColorIndex(c.hatchColor);
    note = n;
  }
  rec.traits().setColor(c.callerColor);
  // A trait other than the colour is set as well, so the comparisons notice if the fill disturbs
  // it.
  rec.traits().setLineWeight(OdDb::kLnWt050);
  // A snapshot by value; a reference would follow later changes and always compare equal.
  const OdGiTraitsData before = rec.traits().data();

  const Outline triangle = outline({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  OdArray<Outline> two;
  two.append(triangle);
  two.append(outline({{10, 0, 0}, {14, 0, 0}, {10, 3, 0}}));
  OdDbPolylinePtr pPolyline = OdDbPolyline::createObject();
  pPolyline->addVertexAt(0, OdGePoint2d(0, 0));
  pPolyline->addVertexAt(1, OdGePoint2d(5, 0));
  pPolyline->addVertexAt(2, OdGePoint2d(5, 5));

  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), triangle), 1);
  // Checked after each overload separately, since one that forgot to restore the colour could be
  // hidden by a later one that does.
  EXPECT_EQ(rec.traits().data(), before);
  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), two), 1);
  EXPECT_EQ(rec.traits().data(), before);
  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), pPolyline.get()), 1);
  EXPECT_EQ(rec.traits().data(), before);

  ASSERT_FALSE(rec.empty());
  // The records keep the colour from the moment of drawing, so they show the hatch colour although
  // the context is back to the caller's.
  for (const OdGiRecord& r : rec.records()) EXPECT_EQ(r.traits.color, c.hatchColor) << r.describe();
}

// Colour index 256 means by layer and 0 by block. Both must reach the context as they are, not
// resolved to a concrete colour, and 0 must not be taken for "no colour".
INSTANTIATE_TEST_SUITE_P(
    Colours, TraitsTable,
    ::testing::Values(TraitsCase{"red_over_white", 7, 1}, TraitsCase{"by_layer_over_blue", 5, 256},
                      TraitsCase{"by_block_over_green", 3, 0}, TraitsCase{"same_colour", 4, 4}),
    [](const ::testing::TestParamInfo<TraitsCase>& info) { return std::string(info.param.name); });

TEST_F(FillTest, SeveralOutlinesGoIntoOneHatch) {
  OdArray<Outline> outlines;
  outlines.append(outline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
  outlines.append(outline({{3, 3, 0}, {6, 3, 0}, {6, 6, 0}, {3, 6, 0}}));  // a hole
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), outlines), 1);
  const auto loops = filledLoops(rec);
  ASSERT_EQ(loops.size(), 2u) << rec.describe();
  // The third corner tells the loops apart and checks that they keep the order of the outlines:
  // (10,10) for the outer one, (6,6) for the hole.
  EXPECT_TRUE(near2d(distinctCorners(loops[0])[2], OdGePoint3d(10, 10, 0)));
  EXPECT_TRUE(near2d(distinctCorners(loops[1])[2], OdGePoint3d(6, 6, 0)));
  // One hatch means one filled primitive holding both loops.
  EXPECT_EQ(rec.count(OdGiRecord::kPolygon) + rec.count(OdGiRecord::kPolyPolygon), 1u)
      << rec.describe();
}

TEST_F(FillTest, EmptyOutlinesAreAcceptedAndDrawNoArea) {
  // A result of 1 says that the fill was carried out, not that it covers any area.
  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), Outline()), 1);
  EXPECT_TRUE(filledLoops(rec).empty()) << rec.describe();

  OdArray<Outline> outlines;
  outlines.append(Outline());
  outlines.append(outline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
  rec.clear();
  EXPECT_EQ(note->DrawHatch(rec.worldDraw(), outlines), 1);
  const auto loops = filledLoops(rec);
  // The empty outline adds no filled loop, and it does not prevent the triangle after it from
  // being filled.
  ASSERT_EQ(loops.size(), 1u) << rec.describe();
  EXPECT_TRUE(near2d(distinctCorners(loops[0])[1], OdGePoint3d(2, 0, 0)));
}

// ---- filling a polyline's outline --------------------------------------------------------

TEST_F(FillTest, PolylineWithABulgeFillsTheTriangleOfItsVertices) {
  OdDbPolylinePtr pPolyline = OdDbPolyline::createObject();
  pPolyline->addVertexAt(0, OdGePoint2d(0, 0), 0.0);
  // A bulge is the tangent of a quarter of the arc's angle, so 1.0 means 180 degrees: the arc
  // would swing out to (11, 3). The fill goes straight from (8,0) to (8,6) instead.
  pPolyline->addVertexAt(1, OdGePoint2d(8, 0), 1.0);  // a half circle to the next vertex
  pPolyline->addVertexAt(2, OdGePoint2d(8, 6), 0.0);
  ASSERT_EQ(note->DrawHatch(rec.worldDraw(), pPolyline.get()), 1);

  const auto loops = filledLoops(rec);
  ASSERT_EQ(loops.size(), 1u) << rec.describe();
  const auto corners = distinctCorners(loops[0]);
  // Following the arc would bring in extra points, so exactly three corners show that only
  // vertices are used. The polyline is not marked closed either, yet it is filled.
  ASSERT_EQ(corners.size(), 3u) << rec.describe();
  EXPECT_TRUE(near2d(corners[0], OdGePoint3d(0, 0, 0)));
  EXPECT_TRUE(near2d(corners[1], OdGePoint3d(8, 0, 0)));
  EXPECT_TRUE(near2d(corners[2], OdGePoint3d(8, 6, 0)));
}

TEST_F(FillTest, PolylineWithANotANumberVertexDrawsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    OdGePoint2d bad;
  };
  // The bad vertex sits between two good ones and has NaN in one coordinate at a time, so checking
  // only the first vertex or only x would not be enough.
  const Case cases[] = {{"x", OdGePoint2d(nan, 1)}, {"y", OdGePoint2d(1, nan)}};
  for (const Case& c : cases) {
    OdDbPolylinePtr pPolyline = OdDbPolyline::createObject();
    pPolyline->addVertexAt(0, OdGePoint2d(0, 0));
    pPolyline->addVertexAt(1, c.bad);
    pPolyline->addVertexAt(2, OdGePoint2d(5, 5));
    rec.clear();
    // The whole fill is refused; the bad vertex is not skipped to fill what remains.
    EXPECT_EQ(note->DrawHatch(rec.worldDraw(), pPolyline.get()), 0) << c.name;
    EXPECT_TRUE(rec.empty()) << c.name << ": " << rec.describe();
  }
}

TEST_F(FillTest, TemporaryHatchesAreFreed) {
  const Outline square = outline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  OdDbPolylinePtr pPolyline = OdDbPolyline::createObject();
  pPolyline->addVertexAt(0, OdGePoint2d(0, 0));
  pPolyline->addVertexAt(1, OdGePoint2d(3, 0));
  pPolyline->addVertexAt(2, OdGePoint2d(3, 3));
  // A first fill may set up shared platform state; count from the second.
  note->DrawHatch(rec.worldDraw(), square);
  const long before = odrxLiveBlockCount();
  // Each round goes through all three overloads, so even one block lost per call would show up as
  // 30.
  for (int i = 0; i < 10; ++i) {
    note->DrawHatch(rec.worldDraw(), square);
    note->DrawHatch(rec.worldDraw(), pPolyline.get());
    OdArray<Outline> two;
    two.append(square);
    two.append(square);
    note->DrawHatch(rec.worldDraw(), two);
  }
  EXPECT_EQ(odrxLiveBlockCount(), before);
}

// ---- outline width ------------------------------------------------------------------------

TEST_F(FillTest, WidthOfANoteInNoBlockFollowsTheZoom) {
  struct Step {
    const char* name;
    double zoom;
    // A negative value keeps the weight from the step before, so the order of the table matters.
    double lineWeight;  // negative: leave it
    double expected;
  };
  // The weight is cut to whole pixels before it is multiplied by the zoom: 2.9 becomes 2, times
  // 2.0 gives 4. Truncating the product would give 5. Likewise 0.5 becomes 0, so the width is 0
  // and not 1.
  const Step steps[] = {{"default_weight_is_one_pixel", 1.0, -1, 1.0},
                        {"zoomed_out", 3.0, -1, 3.0},
                        {"heavier_line", 3.0, 5.0, 15.0},
                        {"fractional_pixels_truncate", 2.0, 2.9, 4.0},
                        {"below_one_pixel", 2.0, 0.5, 0.0}};
  for (const Step& s : steps) {
    ASSERT_TRUE(vqHostSetZoom(s.zoom));
    if (s.lineWeight >= 0) note->SetLineWeight(s.lineWeight);
    EXPECT_DOUBLE_EQ(note->GetPolylineWidth(), s.expected) << s.name;
    // Asking for the width also stores it, so the member must agree with the returned value.
    EXPECT_DOUBLE_EQ(note->storedWidth(), s.expected) << s.name;
  }
}

TEST_F(FillTest, SettingTheLineWeightLeavesTheStoredWidthUntilItIsAskedFor) {
  ASSERT_DOUBLE_EQ(note->GetPolylineWidth(), 1.0);
  note->SetLineWeight(5.0);
  // The setter does not touch the derived width; code that reads the member directly sees the old
  // value until GetPolylineWidth has run.
  EXPECT_DOUBLE_EQ(note->storedWidth(), 1.0);
  EXPECT_DOUBLE_EQ(note->GetPolylineWidth(), 5.0);
}

TEST_F(FillTest, WidthInTheCurrentSpaceFollowsTheZoomAndInAnotherSpaceIsKept) {
  const OdDbObjectId inModel =
      db->addEntity(FillTestNote::createObject().get(), db->getModelSpaceId());
  const OdDbObjectId inPaper =
      db->addEntity(FillTestNote::createObject().get(), db->getPaperSpaceId());
  ASSERT_FALSE(inModel.isNull());
  ASSERT_FALSE(inPaper.isNull());
  // The expectations below rest on model space being current at the start.
  ASSERT_EQ(db->currentSpaceId(), db->getModelSpaceId());

  // Opens the note for reading only and lets go of it on return, so updating the stored width has
  // to work without write access. The -1 cannot be mistaken for a real width.
  const auto width = [](const OdDbObjectId& id) {
    OdSmartPtr<FillTestNote> p = FillTestNote::cast(id.openObject(OdDb::kForRead));
    EXPECT_FALSE(p.isNull());
    return p.isNull() ? -1.0 : p->GetPolylineWidth();
  };
  // The pointer is released when the lambda ends, which closes the note before the next open for
  // reading.
  const auto setWeight = [](const OdDbObjectId& id, double weight) {
    OdSmartPtr<FillTestNote> p = FillTestNote::cast(id.openObject(OdDb::kForWrite));
    ASSERT_FALSE(p.isNull());
    p->SetLineWeight(weight);
  };

  const double paperWidthAtStart = width(inPaper);  // the width it was made with
  EXPECT_DOUBLE_EQ(paperWidthAtStart, 1.0);

  ASSERT_TRUE(vqHostSetZoom(4.0));
  setWeight(inModel, 3.0);
  setWeight(inPaper, 3.0);
  // 3 pixels times a zoom of 4. The paper space note has the same weight and still answers 1,
  // because its space is not current.
  EXPECT_DOUBLE_EQ(width(inModel), 12.0);
  EXPECT_DOUBLE_EQ(width(inPaper), paperWidthAtStart);

  // Once paper space is current, that note follows the view and the other keeps its width.
  ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
  EXPECT_DOUBLE_EQ(width(inPaper), 12.0);
  ASSERT_TRUE(vqHostSetZoom(1.0));
  // Recomputing would give 3 at this zoom; the note keeps the 12 it had when its space was last
  // current.
  EXPECT_DOUBLE_EQ(width(inModel), 12.0);
  EXPECT_DOUBLE_EQ(width(inPaper), 3.0);
}

// Where a note lies decides whether its pixel-derived sizes follow the view; the width follows
// exactly when the test says so, and is kept otherwise.
TEST_F(FillTest, PixelSizesFollowTheViewOnlyInNoBlockOrInTheCurrentSpace) {
  enum Place { kNoBlock, kModelSpace, kPaperSpace, kBlockDefinition, kOtherDrawing };
  struct Case {
    const char* name;
    Place place;
    bool paperSpaceCurrent;
    bool noWorkingDatabase;
    bool follows;
  };
  // A note in no block follows the view even without a working drawing. A note in a block follows
  // only if that block is the current space of the working drawing, so having no such drawing
  // means that it does not follow.
  const Case cases[] = {
      {"no_block", kNoBlock, false, false, true},
      {"current_model_space", kModelSpace, false, false, true},
      {"paper_space_while_model_is_current", kPaperSpace, false, false, false},
      {"paper_space_once_current", kPaperSpace, true, false, true},
      {"model_space_while_paper_is_current", kModelSpace, true, false, false},
      {"block_definition", kBlockDefinition, false, false, false},
      {"model_space_of_a_drawing_that_is_not_current", kOtherDrawing, false, false, false},
      {"no_block_without_a_current_drawing", kNoBlock, false, true, true},
      {"model_space_without_a_current_drawing", kModelSpace, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh host, since earlier ones change the current space or close the
    // drawing.
    db = resetHostForTest();
    ASSERT_TRUE(vqHostSetZoom(1.0));
    OdDbDatabasePtr pOther = OdDbDatabase::createObject();
    OdSmartPtr<FillTestNote> pNote = FillTestNote::createObject();
    pNote->SetLineWeight(3.0);
    switch (c.place) {
      case kNoBlock:
        break;
      case kModelSpace:
        ASSERT_FALSE(db->addEntity(pNote.get(), db->getModelSpaceId()).isNull());
        break;
      case kPaperSpace:
        ASSERT_FALSE(db->addEntity(pNote.get(), db->getPaperSpaceId()).isNull());
        break;
      // The braces are required: without them the jump to kOtherDrawing would cross the
      // initialisation of block, which does not compile.
      case kBlockDefinition: {
        const OdDbObjectId block = db->addBlock(L"NOTES");
        ASSERT_FALSE(block.isNull());
        ASSERT_FALSE(db->addEntity(pNote.get(), block).isNull());
        break;
      }
      case kOtherDrawing:
        ASSERT_FALSE(pOther->addEntity(pNote.get(), pOther->getModelSpaceId()).isNull());
        break;
    }
    if (c.paperSpaceCurrent) {
      ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
    }
    // Comes last, because placing the note and switching the space both still need the drawing.
    if (c.noWorkingDatabase) vqHostCloseDatabase();

    EXPECT_EQ(pNote->FollowsCurrentView(), c.follows);
    // Taken before the zoom changes, as the value that a note which does not follow must still
    // have afterwards.
    const double before = pNote->storedWidth();
    ASSERT_TRUE(vqHostSetZoom(2.0));
    // A note that follows gets 3 pixels times 2, which is 6.
    EXPECT_DOUBLE_EQ(pNote->GetPolylineWidth(), c.follows ? 6.0 : before);
    // For the others, asking for the width must not have written to the member either.
    EXPECT_DOUBLE_EQ(pNote->storedWidth(), c.follows ? 6.0 : before);
  }
}

}  // namespace
