// The entities that drawings of other programs bring (line, point, solid, trace, spline,
// multi-line text): filing both ways, extents, drawing, transformation, and the true colour
// every entity may carry.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "DbDatabase.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbHatch.h"
#include "DbLine.h"
#include "DbMText.h"
#include "DbPoint.h"
#include "DbSolid.h"
#include "DbSpline.h"
#include "DbText.h"
#include "DbTrace.h"
#include "Gi/GiRecorder.h"
#include "Gi/GiSvg.h"
#include "OdFont.h"

namespace {

// Builds one sample of each imported entity kind and runs a shared set of checks over them, then
// looks at single classes and at colour handling. Small factory functions make the samples; a
// table pairs each factory with the names its DXF output must hold, and the parameterized tests
// call the factory anew, so no test sees an entity another one changed. Filing tests go through
// memory filers or a whole database and compare extents, and drawing tests capture primitives in a
// recorder. The later tests set up their own data where exact numbers matter, such as text
// metrics, spline knots and colour values.
const double kPi = 3.14159265358979323846;

OdDbEntityPtr makeLine() {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint({1, 2, 0});
  l->setEndPoint({11, -3, 0.5});
  l->setThickness(0.25);
  return l;
}

OdDbEntityPtr makePoint() {
  OdDbPointPtr p = OdDbPoint::createObject();
  p->setPosition({4, 5, 0});
  return p;
}

// The corners run in zigzag order, not round the edge: the third lies above the first and the
// fourth above the second. Drawing must swap the last two to get a rectangle, which a later test
// relies on.
OdDbEntityPtr makeSolid() {
  OdDbSolidPtr s = OdDbSolid::createObject();
  const OdGePoint3d pts[4] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {4, 3, 0}};
  for (int i = 0; i < 4; ++i) s->setPointAt(i, pts[i]);
  return s;
}

OdDbEntityPtr makeTrace() {
  OdDbTracePtr t = OdDbTrace::createObject();
  const OdGePoint3d pts[4] = {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}};
  for (int i = 0; i < 4; ++i) t->setPointAt(i, pts[i]);
  return t;
}

// A clamped cubic through a quarter of a wave.
OdDbEntityPtr makeSpline() {
  OdDbSplinePtr s = OdDbSpline::createObject();
  // A spline needs as many knots as control points plus degree plus one: here 5 + 3 + 1 = 9. The
  // parameter range is 0 to 2, and the fourfold end knots make the curve start and end at the
  // outer control points.
  OdGeDoubleArray knots;
  for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0, 2.0}) knots.append(k);
  OdGePoint3dArray ctrl;
  for (auto p : {OdGePoint3d(0, 0, 0), OdGePoint3d(2, 4, 0), OdGePoint3d(4, -4, 0),
                 OdGePoint3d(6, 4, 0), OdGePoint3d(8, 0, 0)})
    ctrl.append(p);
  // EXPECT is used because ASSERT leaves through a plain return, which does not compile in a
  // function that returns a value.
  EXPECT_EQ(s->setNurbsData(3, false, knots, ctrl, OdGeDoubleArray()), eOk);
  return s;
}

// The contents hold a braced group with a font code and a paragraph break, and the half radian of
// rotation keeps the text from lying parallel to the axes, so extents and filing are tried on more
// than an upright single line.
OdDbEntityPtr makeMText() {
  OdDbMTextPtr t = OdDbMText::createObject();
  t->setLocation({10, 20, 0});
  t->setTextHeight(2.0);
  t->setContents(OD_T("{\\fArial|b1;First} line\\PSecond line"));
  t->setAttachment(OdDbMText::kMiddleCenter);
  t->setRotation(0.5);
  return t;
}

// One row of the shared tests. The two DXF names are separate because they need not match: the
// solid is written as SOLID but carries the AcDbTrace marker, the same one the trace has.
struct EntityCase {
  const char* name;
  OdDbEntityPtr (*make)();
  const char* dxfName;
  const char* marker;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const EntityCase& c, std::ostream* os) {
  *os << c.name;
}

// Compares the two boxes by the distance between their corners, which works for any entity class
// without knowing its fields. A failed ASSERT leaves this helper only; the calling test runs on.
void expectSameExtents(const OdDbEntity* a, const OdDbEntity* b, double eps) {
  OdDbExtents ea, eb;
  ASSERT_EQ(a->getGeomExtents(ea), eOk);
  ASSERT_EQ(b->getGeomExtents(eb), eOk);
  EXPECT_NEAR(ea.minPoint().distanceTo(eb.minPoint()), 0.0, eps);
  EXPECT_NEAR(ea.maxPoint().distanceTo(eb.maxPoint()), 0.0, eps);
}

class ImportedEntity : public ::testing::TestWithParam<EntityCase> {};

// Writes the entity, reads the bytes into a fresh object of the same class and writes that object
// again. Comparing the two byte strings also catches fields that do not influence the extents.
TEST_P(ImportedEntity, DwgRecordReadsBackAndWritesTheSameBytes) {
  OdDbEntityPtr src = GetParam().make();
  OdDbDwgMemoryFilerPtr out = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(src->dwgOutFields(out.get()), eOk);
  OdDbDwgMemoryFilerPtr in = OdDbDwgMemoryFiler::createObject(nullptr);
  in->setBytes(out->bytes());
  OdDbEntityPtr dst = OdDbEntity::cast(src->isA()->create().get());
  ASSERT_EQ(dst->dwgInFields(in.get()), eOk);
  // Nothing may be left over: a reader that takes less than the writer wrote would put whatever
  // follows out of step.
  EXPECT_EQ(in->bytesLeft(), 0u);
  expectSameExtents(src.get(), dst.get(), 1e-12);
  OdDbDwgMemoryFilerPtr again = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(dst->dwgOutFields(again.get()), eOk);
  EXPECT_TRUE(again->bytes() == out->bytes());
}

// Feeds the reader each proper prefix of a good record, from no bytes at all up to one byte short.
// The full length is left out because that one must succeed.
TEST_P(ImportedEntity, EveryTruncationIsRefused) {
  OdDbEntityPtr src = GetParam().make();
  OdDbDwgMemoryFilerPtr out = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(src->dwgOutFields(out.get()), eOk);
  const OdBinaryData& bytes = out->bytes();
  for (unsigned len = 0; len < bytes.size(); ++len) {
    // Filer and entity are new for each length, so a read that failed half way cannot influence
    // the next one.
    OdDbDwgMemoryFilerPtr in = OdDbDwgMemoryFiler::createObject(nullptr);
    in->setBytes(bytes.getPtr(), len);
    OdDbEntityPtr dst = OdDbEntity::cast(src->isA()->create().get());
    EXPECT_NE(dst->dwgInFields(in.get()), eOk) << "length " << len;
  }
}

TEST_P(ImportedEntity, NewerBlockAsksForAProxy) {
  OdDbEntityPtr src = GetParam().make();
  OdDbDwgMemoryFilerPtr f = OdDbDwgMemoryFiler::createObject(nullptr);
  // The qualified call bypasses the virtual override and writes just the part common to entities.
  // The byte 2 that follows then stands where the class's own reader expects its data to begin.
  ASSERT_EQ(src->OdDbEntity::dwgOutFields(f.get()), eOk);
  f->wrUInt8(2);
  // Reading uses the same filer, so its position has to go back to the start first.
  f->rewind();
  OdDbEntityPtr dst = OdDbEntity::cast(src->isA()->create().get());
  EXPECT_EQ(dst->dwgInFields(f.get()), eMakeMeProxy);
}

// Sends the entity through a complete drawing written as DXF text. The searched strings include
// the group code line, so a name that merely occurs elsewhere in the text does not count as a
// match.
TEST_P(ImportedEntity, DxfNamesItAndReadsBack) {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbEntityPtr src = GetParam().make();
  db->addEntity(src.get(), db->getModelSpaceId());
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  EXPECT_NE(text.find(std::string("  0\r\n") + GetParam().dxfName + "\r\n"), std::string::npos);
  EXPECT_NE(text.find(std::string("100\r\n") + GetParam().marker + "\r\n"), std::string::npos);
  // Starts at -1 so that the expected 0 has to come from the reader and cannot be a leftover
  // initial value.
  int skipped = -1;
  OdDbDatabasePtr back = odReadDxf(text, &skipped);
  EXPECT_EQ(skipped, 0);
  const OdDbObjectIdArray ids = back->entityIds(back->getModelSpaceId());
  ASSERT_EQ(ids.size(), 1u);
  OdDbEntityPtr dst = OdDbEntity::cast(ids[0].openObject().get());
  ASSERT_FALSE(dst.isNull());
  EXPECT_EQ(dst->isA(), src->isA());
  // The tolerance is wider than in the DWG test, since the coordinates have been through decimal
  // text here.
  expectSameExtents(src.get(), dst.get(), 1e-9);
}

// Checks transformation through the extents alone, so one test serves all the classes. The steps
// build on each other: the turn back must undo the first turn before the move can be measured
// against the original box.
TEST_P(ImportedEntity, MovesAndTurnsWithItsExtents) {
  OdDbEntityPtr e = GetParam().make();
  OdDbExtents before;
  ASSERT_EQ(e->getGeomExtents(before), eOk);
  // A quarter turn about the origin, then back: the extents come back too.
  ASSERT_EQ(e->transformBy(OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis)), eOk);
  OdDbExtents turned;
  ASSERT_EQ(e->getGeomExtents(turned), eOk);
  // A quarter turn sends (x, y) to (-y, x), so the smallest new x is the largest old y with its
  // sign changed. The sample line reaches up to y = 2 and must therefore start at x = -2 after the
  // turn.
  EXPECT_NEAR(turned.minPoint().x, -before.maxPoint().y, 1e-6);
  ASSERT_EQ(e->transformBy(OdGeMatrix3d::rotation(-kPi / 2, OdGeVector3d::kZAxis)), eOk);
  ASSERT_EQ(e->transformBy(OdGeMatrix3d::translation({5, -7, 0})), eOk);
  OdDbExtents moved;
  ASSERT_EQ(e->getGeomExtents(moved), eOk);
  // The same offset applies to both corners. The sample point at (4, 5) ends at (9, -2).
  EXPECT_NEAR(moved.minPoint().distanceTo(before.minPoint() + OdGeVector3d(5, -7, 0)), 0, 1e-6);
  EXPECT_NEAR(moved.maxPoint().distanceTo(before.maxPoint() + OdGeVector3d(5, -7, 0)), 0, 1e-6);
}

TEST_P(ImportedEntity, DrawsWithinItsExtents) {
  OdDbEntityPtr e = GetParam().make();
  OdGiRecorder rec;
  rec.draw(e.get());
  ASSERT_FALSE(rec.empty());
  OdDbExtents ext;
  ASSERT_EQ(e->getGeomExtents(ext), eOk);
  // Allows 2 percent of the box diagonal plus a tiny constant. The solid has a diagonal of 5 and
  // gets about 0.1; the point has a box of no size, where the constant alone covers rounding.
  const double slack = 1e-6 + (ext.maxPoint() - ext.minPoint()).length() * 0.02;
  for (const OdGiRecord& r : rec.records()) {
    std::vector<OdGePoint3d> pts = r.points;
    // For text the insertion position is checked as well. How far the glyphs reach is not measured
    // here.
    if (r.kind == OdGiRecord::kText) pts.push_back(r.position);
    // A record without points would pass the loop below unchecked, so it counts as a failure.
    ASSERT_FALSE(pts.empty()) << r.describe();
    for (const OdGePoint3d& p : pts) {
      EXPECT_GE(p.x, ext.minPoint().x - slack) << r.describe();
      EXPECT_LE(p.x, ext.maxPoint().x + slack) << r.describe();
      EXPECT_GE(p.y, ext.minPoint().y - slack) << r.describe();
      EXPECT_LE(p.y, ext.maxPoint().y + slack) << r.describe();
    }
  }
}

// The last argument turns the case name into the test name suffix. GoogleTest demands unique names
// there, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Classes, ImportedEntity,
    ::testing::Values(EntityCase{"Line", &makeLine, "LINE", "AcDbLine"},
                      EntityCase{"Point", &makePoint, "POINT", "AcDbPoint"},
                      EntityCase{"Solid", &makeSolid, "SOLID", "AcDbTrace"},
                      EntityCase{"Trace", &makeTrace, "TRACE", "AcDbTrace"},
                      EntityCase{"Spline", &makeSpline, "SPLINE", "AcDbSpline"},
                      EntityCase{"MText", &makeMText, "MTEXT", "AcDbMText"}),
    [](const ::testing::TestParamInfo<EntityCase>& i) { return std::string(i.param.name); });

// ---- class by class ---------------------------------------------------------------------------

TEST(Solid, DrawsOneFilledOutlineInDrawingOrderAndKeepsTheFillTrait) {
  OdDbEntityPtr s = makeSolid();
  OdGiRecorder rec;
  // The recorder starts with the opposite fill setting, so the filled polygon shows that the solid
  // changed the trait itself, and the last check shows that it put the old value back.
  rec.traits().setFillType(kOdGiFillNever);
  s->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.count(OdGiRecord::kPolygon), 1u);
  const OdGiRecord& poly = *rec.ofKind(OdGiRecord::kPolygon)[0];
  EXPECT_EQ(poly.traits.fillType, kOdGiFillAlways);
  // Corners 0, 1, 3, 2: a rectangle, not a bow tie.
  ASSERT_EQ(poly.points.size(), 4u);
  // The third drawn point is corner 3 at (4, 3) and the fourth is corner 2 at (0, 3), the reverse
  // of the order in which they were set.
  EXPECT_TRUE(poly.points[2].isEqualTo(OdGePoint3d(4, 3, 0)));
  EXPECT_TRUE(poly.points[3].isEqualTo(OdGePoint3d(0, 3, 0)));
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);
}

// Corners 2 and 3 coincide at (1, 2), so the outline drops the repeated one and has three points.
// Valid corner indices are 0 to 3; index 4 is refused with an error code.
TEST(Solid, EqualLastCornersMakeATriangle) {
  OdDbSolidPtr s = OdDbSolid::createObject();
  s->setPointAt(0, {0, 0, 0});
  s->setPointAt(1, {2, 0, 0});
  s->setPointAt(2, {1, 2, 0});
  s->setPointAt(3, {1, 2, 0});
  EXPECT_EQ(s->outline().size(), 3u);
  OdGePoint3d p;
  EXPECT_EQ(s->getPointAt(4, p), eInvalidInput);
}

// A point has no length to draw, so it goes out as a polyline whose two ends coincide. A drawing
// target has to cope with such a segment of length zero.
TEST(Point, DrawsAsADotOfTwoEqualPoints) {
  OdGiRecorder rec;
  makePoint()->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  const OdGiRecord& r = rec[0];
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_TRUE(r.points[0].isEqualTo(OdGePoint3d(4, 5, 0)));
  EXPECT_TRUE(r.points[1].isEqualTo(r.points[0]));
}

// The parameter of a line is the distance from its start. This segment is 5 long (3-4-5 triangle),
// so parameter 2.5 is the middle at (1.5, 2), and (0.6, 0.8) lies at distance 1. A point beside
// the line and a parameter beyond the end are both refused.
TEST(Line, CurveQueriesFollowTheSegment) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint({0, 0, 0});
  l->setEndPoint({3, 4, 0});
  double end = 0, param = 0;
  ASSERT_EQ(l->getEndParam(end), eOk);
  EXPECT_DOUBLE_EQ(end, 5.0);
  OdGePoint3d p;
  ASSERT_EQ(l->getPointAtParam(2.5, p), eOk);
  EXPECT_TRUE(p.isEqualTo(OdGePoint3d(1.5, 2, 0)));
  ASSERT_EQ(l->getParamAtPoint({0.6, 0.8, 0}, param), eOk);
  EXPECT_NEAR(param, 1.0, 1e-12);
  EXPECT_EQ(l->getParamAtPoint({1, 0, 0}, param), eInvalidInput);
  EXPECT_EQ(l->getPointAtParam(6, p), eInvalidInput);
}

// The flattened spline stays within the deviation: every chord's middle lies that close to the
// curve, at every deviation asked for.
TEST(Spline, FlattensWithinTheDeviation) {
  OdDbSplinePtr s = OdDbSpline::cast(makeSpline().get());
  for (double dev : {0.5, 0.05, 0.001}) {
    SCOPED_TRACE(dev);
    const OdGePoint3dArray pts = s->flattened(dev);
    ASSERT_GE(pts.size(), 2u);
    EXPECT_TRUE(pts[0].isEqualTo(OdGePoint3d(0, 0, 0)));
    EXPECT_TRUE(pts.last().isEqualTo(OdGePoint3d(8, 0, 0)));
    // Sample the curve finely; each sample is near some chord of the flattened line.
    for (int k = 0; k <= 400; ++k) {
      OdGePoint3d c;
      // The samples cover the parameter range 0 to 2 set by the knots of the factory: k = 100
      // gives 0.5 and k = 400 gives the end. Changing those knots means changing this factor.
      ASSERT_EQ(s->getPointAtParam(2.0 * k / 400, c), eOk);
      double best = 1e300;
      for (unsigned i = 0; i + 1 < pts.size(); ++i) {
        const OdGeVector3d d = pts[i + 1] - pts[i];
        const double len2 = d.dotProduct(d);
        // Projects the sample onto the chord. Clamping to 0 and 1 keeps the nearest point on the
        // segment instead of its endless line, and a chord of no length uses its start, which
        // avoids dividing by zero.
        double t = len2 > 0 ? (c - pts[i]).dotProduct(d) / len2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, c.distanceTo(pts[i] + d * t));
      }
      // The extra 1 percent leaves room for a flattening that estimates its error rather than
      // computing it exactly.
      EXPECT_LE(best, dev * 1.01 + 1e-12) << "param " << 2.0 * k / 400;
    }
  }
  // A finer deviation must yield more points. Without this check, a flattening that ignored its
  // argument and always used a very fine step would pass.
  EXPECT_GT(s->flattened(0.001).size(), s->flattened(0.5).size());
}

TEST(Spline, RefusesDataThatMakesNoCurve) {
  // With these three points a degree 2 curve needs 3 + 2 + 1 = 6 knots. The row with degree 3 has
  // the matching 7 knots, so the count is right and it is the degree that asks for a fourth point;
  // the row with falling knots has its 6 but steps from 1 down to 0.5.
  OdGePoint3dArray ctrl;
  for (auto p : {OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0), OdGePoint3d(2, 0, 0)}) ctrl.append(p);
  auto knots = [](std::initializer_list<double> v) {
    OdGeDoubleArray a;
    for (double k : v) a.append(k);
    return a;
  };
  OdGeDoubleArray negativeWeight;
  for (double w : {1.0, -1.0, 1.0}) negativeWeight.append(w);
  struct Case {
    const char* name;
    int degree;
    OdGeDoubleArray knots;
    OdGeDoubleArray weights;
  };
  const Case cases[] = {
      {"degree 0", 0, knots({0, 1, 2}), {}},
      {"degree above the points", 3, knots({0, 0, 0, 0, 1, 1, 1}), {}},
      {"knots too few", 2, knots({0, 0, 1, 1}), {}},
      {"knots falling", 2, knots({0, 0, 1, 0.5, 1, 1}), {}},
      {"negative weight", 2, knots({0, 0, 0, 1, 1, 1}), negativeWeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdDbSplinePtr s = OdDbSpline::createObject();
    EXPECT_EQ(s->setNurbsData(c.degree, false, c.knots, ctrl, c.weights), eInvalidInput);
  }
  // The control: the same points with proper knots and no weights are accepted, so the refusals
  // above do not stem from the points.
  OdDbSplinePtr ok = OdDbSpline::createObject();
  EXPECT_EQ(ok->setNurbsData(2, false, knots({0, 0, 0, 1, 1, 1}), ctrl, {}), eOk);
}

// Only fit points are given, and the curve has to be derived from them. The parameter equals the
// index of the fit point, so the four points are met at 0, 1, 2 and 3.
TEST(Spline, FitPointsOnlyPassThroughEveryPoint) {
  OdDbSplinePtr s = OdDbSpline::createObject();
  OdGePoint3dArray fit;
  for (auto p :
       {OdGePoint3d(0, 0, 0), OdGePoint3d(3, 2, 0), OdGePoint3d(6, 0, 0), OdGePoint3d(9, 3, 0)})
    fit.append(p);
  ASSERT_EQ(s->setFitData(fit, false), eOk);
  for (unsigned i = 0; i < fit.size(); ++i) {
    OdGePoint3d p;
    ASSERT_EQ(s->getPointAtParam(i, p), eOk);
    EXPECT_LT(p.distanceTo(fit[i]), 1e-9) << i;
  }
}

struct PlainTextCase {
  const char* name;
  const wchar_t* contents;
  const wchar_t* plain;
};

void PrintTo(const PlainTextCase& c, std::ostream* os) {
  *os << c.name;
}

class MTextPlain : public ::testing::TestWithParam<PlainTextCase> {};

// The conversion is static and needs no entity. In the table a doubled backslash is a single one
// in the text, so the first row holds one, a backslash, P, two.
TEST_P(MTextPlain, DropsTheCodes) {
  EXPECT_EQ(OdDbMText::plainText(GetParam().contents), OdString(GetParam().plain));
}

// Codes with a value run up to their semicolon: the height and colour row drops both and keeps
// red. A stacked fraction turns its caret into a slash, so 1^2 becomes 1/2 and the quote mark
// after the semicolon stays. A code that lacks its semicolon swallows the rest of the text. In the
// expected Unicode text the space also ends the hex escape, which would otherwise take in the
// digits 20.
INSTANTIATE_TEST_SUITE_P(
    Codes, MTextPlain,
    ::testing::Values(PlainTextCase{"Paragraphs", L"one\\Ptwo", L"one\ntwo"},
                      PlainTextCase{"FontGroup", L"{\\fArial|b1|i0;bold} plain", L"bold plain"},
                      PlainTextCase{"HeightAndColour", L"\\H2.5x;\\C1;red", L"red"},
                      PlainTextCase{"Escapes", L"a\\\\b \\{c\\}", L"a\\b {c}"},
                      PlainTextCase{"Stacked", L"\\S1^2;\"", L"1/2\""},
                      PlainTextCase{"Unicode", L"\\U+00D8 20", L"\x00D8 20"},
                      PlainTextCase{"Degrees", L"90%%d", L"90\x00B0"},
                      PlainTextCase{"Underline", L"\\Lunder\\l line", L"under line"},
                      PlainTextCase{"NonBreakingSpace", L"a\\~b", L"a b"},
                      PlainTextCase{"UnfinishedCode", L"end\\fArial", L"end"}),
    [](const ::testing::TestParamInfo<PlainTextCase>& i) { return std::string(i.param.name); });

TEST(MText, WrapsAtItsWidthAndBreaksAtParagraphs) {
  OdDbMTextPtr t = OdDbMText::createObject();
  t->setTextHeight(1.0);
  t->setContents(OD_T("alpha beta gamma delta\\Pend"));
  // Wide enough for "gamma delta" (the wider pair), too narrow for three words.
  const double wordsWidth = OdFont::measure(OD_T("gamma delta"), 1.0).advance;
  // Checks the premise with the real font: if three words fitted into this width, the expected
  // breaks below would be wrong for reasons unrelated to wrapping.
  ASSERT_LT(wordsWidth * 1.02, OdFont::measure(OD_T("alpha beta gamma"), 1.0).advance);
  ASSERT_EQ(t->setWidth(wordsWidth * 1.02), eOk);
  const OdArray<OdString> lines = t->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], OdString(OD_T("alpha beta")));
  EXPECT_EQ(lines[1], OdString(OD_T("gamma delta")));
  EXPECT_EQ(lines[2], OdString(OD_T("end")));
  // Width 0 switches wrapping off, so only the paragraph break still divides the text and two
  // lines remain.
  t->setWidth(0);
  EXPECT_EQ(t->lines().size(), 2u);
}

// Attachment points place the block of lines: the top left one hangs the first capital below
// the location, the bottom right one ends the last line there.
// All nine attachments of two lines, as other DXF readers place them: the top row hangs the
// first line's capitals from the location, the middle row centres the block between the first
// line's lower-case top and the last baseline, the bottom row stands the last line's
// descenders on the location; columns put it at the line's start, middle or end.
TEST(MText, AttachmentPlacesTheLines) {
  // The expected positions come from the font's own ratios, so the test does not depend on which
  // font is used. Baselines lie five thirds of a capital height apart: capitals of 1.5 would give
  // a pitch of 2.5.
  const double em = 2.0, cap = em * OdFont::kCapHeightRatio, pitch = cap * 5.0 / 3.0;
  const double xHeight = OdFont::measure(OD_T("x"), em).inkMaxY;
  const double descent = em * OdFont::descentRatio();
  // Guards the metrics. With an x height or descent of zero, the middle and bottom rows could pass
  // without these values being taken into account.
  ASSERT_GT(xHeight, 0.3 * cap);
  ASSERT_GT(descent, 0.0);
  // Baseline of the first line above the location, for each row.
  const double firstBaselineY[3] = {-cap, (pitch - xHeight) / 2, pitch + descent};
  const double advance = OdFont::measure(OD_T("AB"), em).advance;
  // The values count along the rows from the top left: (att - 1) / 3 is the row and (att - 1) % 3
  // the column. Value 6 gives row 1 and column 2, the right end of the middle row.
  for (int att = 1; att <= 9; ++att) {
    SCOPED_TRACE(att);
    OdDbMTextPtr t = OdDbMText::createObject();
    t->setTextHeight(em);
    t->setContents(OD_T("AB\\PAB"));
    t->setAttachment(static_cast<OdDbMText::AttachmentPoint>(att));
    OdGiRecorder rec;
    t->worldDraw(rec.worldDraw());
    ASSERT_EQ(rec.count(OdGiRecord::kText), 2u);
    const OdGiRecord& first = *rec.ofKind(OdGiRecord::kText)[0];
    const OdGiRecord& second = *rec.ofKind(OdGiRecord::kText)[1];
    // No location was set, so positions are measured from the origin. For the middle row, the top
    // at b + xHeight and the last baseline at b - pitch must lie equally far from 0, which gives b
    // = (pitch - xHeight) / 2. In the bottom row the last baseline sits one descent up and the
    // first one pitch higher.
    EXPECT_NEAR(first.position.y, firstBaselineY[(att - 1) / 3], 1e-9);
    EXPECT_NEAR(second.position.y, first.position.y - pitch, 1e-9);
    // The shift to the left is nothing, half or the whole line width for columns 0, 1 and 2.
    EXPECT_NEAR(first.position.x, -0.5 * ((att - 1) % 3) * advance, 1e-9);
  }
}

TEST(Text, DxfHeightIsTheCapitalHeight) {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbTextPtr t = OdDbText::createObject();
  t->setTextString(OD_T("H"));
  t->setHeight(10.0);
  db->addEntity(t.get(), db->getModelSpaceId());
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  char expected[64];
  // Writing multiplies the height by the capital ratio, and reading has to divide by it again to
  // return 10. Only the first 12 characters are searched for, 5 of the group code line and 7 of
  // the number, so the last printed digits may differ.
  std::snprintf(expected, sizeof expected, " 40\r\n%.17g", 10.0 * OdFont::kCapHeightRatio);
  EXPECT_NE(text.find(std::string(expected).substr(0, 12)), std::string::npos) << text;
  OdDbDatabasePtr back = odReadDxf(text);
  OdDbTextPtr t2 = OdDbText::cast(back->entityIds(back->getModelSpaceId())[0].openObject().get());
  ASSERT_FALSE(t2.isNull());
  EXPECT_NEAR(t2->height(), 10.0, 1e-12);
}

// A predefined pattern other than SOLID is drawn as its outline, with the first corner repeated at
// the end: four corners make five points. After the switch to SOLID the same loop comes out as a
// filled polygon.
TEST(Hatch, APatternOtherThanSolidDrawsItsBoundary) {
  OdDbHatchPtr h = OdDbHatch::createObject();
  OdGePoint2dArray sq;
  for (auto p : {OdGePoint2d(0, 0), OdGePoint2d(4, 0), OdGePoint2d(4, 4), OdGePoint2d(0, 4)})
    sq.append(p);
  h->appendLoop(OdDbHatch::kPolyline, sq, OdGeDoubleArray());
  h->setPattern(OdDbHatch::kPreDefined, OD_T("ANSI31"));
  OdGiRecorder rec;
  h->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 0u);
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  const OdGiRecord& ring = rec[0];
  ASSERT_EQ(ring.points.size(), 5u);
  EXPECT_TRUE(ring.points.front().isEqualTo(ring.points.back()));
  h->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
  // Empties the recorder so that the next count covers the second drawing alone.
  rec.clear();
  h->worldDraw(rec.worldDraw());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyPolygon), 1u);
}

// ---- true colour ------------------------------------------------------------------------------

TEST(TrueColor, ReachesTheTraitsAndTheSvgAndStaysInDxf) {
  OdDbEntityPtr l = makeLine();
  // Both an index and a true colour are set. The true colour has to win in the SVG, while the
  // index must still arrive in the traits next to it.
  l->setColorIndex(1);
  l->setTrueColor(0x336699);
  OdGiRecorder rec;
  rec.draw(l.get());
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_TRUE(rec[0].traits.hasTrueColor);
  EXPECT_EQ(rec[0].traits.trueColor, 0x336699u);
  EXPECT_EQ(rec[0].traits.color, 1);

  OdGiSvgWriter svg;
  svg.draw(l.get());
  EXPECT_NE(svg.document().find("stroke=\"#336699\""), std::string::npos);

  OdDbDatabasePtr db = OdDbDatabase::createObject();
  db->addEntity(l.get(), db->getModelSpaceId());
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  // DXF holds the colour as one decimal number: 0x33, 0x66 and 0x99 are 51, 102 and 153, and 51 *
  // 65536 + 102 * 256 + 153 = 3368601.
  EXPECT_NE(text.find("420\r\n3368601\r\n"), std::string::npos);
  OdDbDatabasePtr back = odReadDxf(text);
  OdDbEntityPtr b =
      OdDbEntity::cast(back->entityIds(back->getModelSpaceId())[0].openObject().get());
  ASSERT_FALSE(b.isNull());
  EXPECT_TRUE(b->hasTrueColor());
  EXPECT_EQ(b->trueColor(), 0x336699u);
}

// The setting made last counts. If the true colour survived, an entity drawn later with a plain
// index would keep the colour of the one before it.
TEST(TrueColor, SettingAColourIndexInTheTraitsClearsIt) {
  OdGiTraitsState t;
  t.setTrueColor(0x123456);
  EXPECT_TRUE(t.hasTrueColor());
  t.setColor(3);
  EXPECT_FALSE(t.hasTrueColor());
}

TEST(VisibleColor, ColoursTooCloseToTheBackgroundAreMixedAway) {
  struct Case {
    const char* name;
    OdUInt32 rgb, background;
    bool changes;
  };
  // The plain sum of channel differences does not explain the table: yellow on white and blue on
  // black both differ by 255 and must still change, while red on white differs by 510 and stays as
  // it is.
  const Case cases[] = {{"yellow on white", 0xFFFF00, 0xFFFFFF, true},
                        {"white on white", 0xFFFFFF, 0xFFFFFF, true},
                        {"black on white", 0x000000, 0xFFFFFF, false},
                        {"red on white", 0xFF0000, 0xFFFFFF, false},
                        {"blue on black", 0x0000FF, 0x000000, true},
                        {"yellow on black", 0xFFFF00, 0x000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OdUInt32 out = OdGiSvgWriter::visibleColor(c.rgb, c.background);
    EXPECT_EQ(out != c.rgb, c.changes);
    // Whatever comes out differs clearly from the background.
    const int dr = int((out >> 16) & 0xFF) - int((c.background >> 16) & 0xFF);
    // Each channel becomes an int before the subtraction, as an unsigned difference below zero
    // would wrap round to a huge value.
    const int dg = int((out >> 8) & 0xFF) - int((c.background >> 8) & 0xFF);
    const int db = int(out & 0xFF) - int(c.background & 0xFF);
    // Holds for the unchanged colours too. The sum can reach 765 at most, for black against white.
    EXPECT_GT(std::abs(dr) + std::abs(dg) + std::abs(db), 150);
  }
}

// Kept visible are lines and text; a filled area keeps its own colour, so that a pale fill
// under a note's text stays pale instead of turning dark.
TEST(VisibleColor, FilledAreasKeepTheirColourLinesAreMixedAway) {
  OdGiSvgWriter svg;
  svg.setKeepColorsVisible(true);
  // The colour is set once for both shapes, so the fill setting is what makes the output treat
  // them differently.
  svg.traits().setColor(51);  // pale yellow
  const std::string pale = OdGiSvgWriter::rgbToHex(OdGiSvgWriter::colorIndexToRgb(51));
  const OdGePoint3d square[4] = {OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0),
                                 OdGePoint3d(10, 10, 0), OdGePoint3d(0, 10, 0)};
  svg.traits().setFillType(kOdGiFillAlways);
  svg.polygon(4, square);
  svg.traits().setFillType(kOdGiFillNever);
  svg.polyline(2, square);
  const std::string doc = svg.document();
  EXPECT_NE(doc.find("fill=\"" + pale + "\" stroke=\"none\""), std::string::npos) << doc;
  // The polyline is drawn in the same pale colour, so finding that colour as a stroke would mean
  // the line had not been mixed darker.
  EXPECT_EQ(doc.find("stroke=\"" + pale + "\""), std::string::npos) << doc;
}

}  // namespace
