// Line types and line weights: dash patterns laid along what entities draw, their resolution
// by layer and by block, and what DXF keeps of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DbBlockReference.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbDimension.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "DbLine.h"
#include "DbLinetypeTableRecord.h"
#include "DbPolyline.h"
#include "Gi/GiRecorder.h"

namespace {

// The dashes of the polylines a recorder got, each as its first and last point.
struct Dash {
  OdGePoint3d from, to;
};
std::vector<Dash> dashesOf(const OdGiRecorder& rec) {
  std::vector<Dash> out;
  for (const OdGiRecord* r : rec.ofKind(OdGiRecord::kPolyline))
    out.push_back({r->points.front(), r->points.back()});
  return out;
}

// A recorder whose every primitive has that pattern (already scaled).
void usePattern(OdGiRecorder& rec, const std::vector<double>& pattern) {
  rec.setLineStyleResolver([pattern](const OdGiTraitsData&, OdGiLineStyle& style) {
    style.dashes = pattern;
    style.lineWeight = OdDb::kLnWtByLwDefault;
  });
}

struct PatternCase {
  const char* name;
  std::vector<double> pattern;
  std::vector<OdGePoint3d> path;
  std::vector<std::pair<OdGePoint3d, OdGePoint3d>> dashes;  // expected, first and last point
};

class DashPattern : public ::testing::TestWithParam<PatternCase> {};

const PatternCase kPatterns[] = {
    {"DashGap",
     {10, -5},
     {{0, 0, 0}, {40, 0, 0}},
     {{{0, 0, 0}, {10, 0, 0}}, {{15, 0, 0}, {25, 0, 0}}, {{30, 0, 0}, {40, 0, 0}}}},
    // The pattern runs on round a corner: the first dash turns it.
    {"RoundACorner",
     {10, -5},
     {{0, 0, 0}, {6, 0, 0}, {6, 14, 0}},
     {{{0, 0, 0}, {6, 4, 0}}, {{6, 9, 0}, {6, 14, 0}}}},
    // A dot is a dash of no length; a gap first starts the line with nothing.
    {"GapThenDot",
     {-4, 0},
     {{0, 0, 0}, {10, 0, 0}},
     {{{4, 0, 0}, {4, 0, 0}}, {{8, 0, 0}, {8, 0, 0}}}},
    // Two dashes in a row make two polylines that meet.
    {"TwoDashes",
     {3, 3, -4},
     {{0, 0, 0}, {10, 0, 0}},
     {{{0, 0, 0}, {3, 0, 0}}, {{3, 0, 0}, {6, 0, 0}}}},
};

TEST_P(DashPattern, LaysTheDashesAlongThePolyline) {
  const PatternCase& c = GetParam();
  OdGiRecorder rec;
  usePattern(rec, c.pattern);
  rec.worldDraw()->geometry().polyline(static_cast<OdInt32>(c.path.size()), c.path.data());
  const std::vector<Dash> got = dashesOf(rec);
  const std::vector<std::pair<OdGePoint3d, OdGePoint3d>>& want = c.dashes;
  ASSERT_EQ(got.size(), want.size()) << rec.describe();
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(got[i].from.isEqualTo(want[i].first)) << i << "\n" << rec.describe();
    EXPECT_TRUE(got[i].to.isEqualTo(want[i].second)) << i << "\n" << rec.describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, DashPattern, ::testing::ValuesIn(kPatterns),
                         [](const ::testing::TestParamInfo<PatternCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(LineStyles, CurvesAndPolylinesAreDashedFillsAndFinePatternsAreNot) {
  OdGiRecorder rec;  // one drawing unit per pixel
  usePattern(rec, {10, -10});
  OdGiWorldGeometry& g = rec.worldDraw()->geometry();
  // A circle of circumference 2 pi 100 has about 31 dashes, all on the circle.
  g.circle(OdGePoint3d(0, 0, 0), 100, OdGeVector3d::kZAxis);
  const std::vector<const OdGiRecord*> arcs = rec.ofKind(OdGiRecord::kPolyline);
  EXPECT_EQ(rec.count(OdGiRecord::kCircle), 0u);
  EXPECT_NEAR(static_cast<double>(arcs.size()), 2 * 3.14159265 * 100 / 20, 1.0);
  for (const OdGiRecord* r : arcs)
    for (const OdGePoint3d& p : r->points)
      EXPECT_NEAR(p.distanceTo(OdGePoint3d::kOrigin), 100, 0.3);
  rec.clear();
  // A bulged polyline: the arc's points are dashed too.
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
  pl->addVertexAt(1, OdGePoint2d(200, 0));
  rec.draw(pl.get());
  EXPECT_EQ(rec.count(OdGiRecord::kPline), 0u);
  EXPECT_GT(rec.count(OdGiRecord::kPolyline), 10u);
  rec.clear();
  // Filled shapes keep their fill.
  rec.traits().setFillType(kOdGiFillAlways);
  g.circle(OdGePoint3d(0, 0, 0), 100, OdGeVector3d::kZAxis);
  EXPECT_EQ(rec.count(OdGiRecord::kCircle), 1u);
  rec.traits().setFillType(kOdGiFillNever);
  rec.clear();
  // A pattern of less than three pixels shows solid: one polyline as it came.
  OdGiViewParams far;
  far.unitsPerPixel = 10;
  rec.setView(far);
  const OdGePoint3d line[2] = {{0, 0, 0}, {1000, 0, 0}};
  g.polyline(2, line);
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  EXPECT_EQ(rec[0].points.size(), 2u);
}

// A drawing with a dashed line type, a layer that has it and a heavy weight, and a block.
struct StyledDrawing {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbObjectId dashed, byBlock, layer;

  StyledDrawing() {
    dashed = db->addLinetype(OD_T("DASHED"));
    byBlock = db->addLinetype(OD_T("ByBlock"));
    OdDbObjectPtr pObj = dashed.openObject(OdDb::kForWrite);
    OdDbLinetypeTableRecordPtr pType = OdDbLinetypeTableRecord::cast(pObj.get());
    std::vector<OdDbLinetypeTableRecord::Dash> d(2);
    d[0].length = 6;
    d[1].length = -2;
    pType->setDashes(d);
    pType->setComments(OD_T("Dashed __ __"));
    pObj.release();
    layer = db->addLayer(OD_T("HIDDEN"));
    OdDbObjectPtr pL = layer.openObject(OdDb::kForWrite);
    OdDbLayerTableRecordPtr pLayer = OdDbLayerTableRecord::cast(pL.get());
    pLayer->setLinetype(dashed);
    EXPECT_EQ(pLayer->setLineWeight(OdDb::kLnWt140), eOk);
    EXPECT_EQ(pLayer->setLineWeight(OdDb::kLnWtByLayer), eInvalidInput);
  }
  OdGiLineStyle styleOf(const OdGiTraitsData& t) {
    OdGiLineStyle s;
    odDbLineStyleResolver(db.get())(t, s);
    return s;
  }
};

TEST(LineStyles, ByLayerAndTheDrawingsScaleResolve) {
  StyledDrawing d;
  d.db->setLtscale(2.0);
  OdGiTraitsData t;
  t.layer = d.layer.stub();
  t.lineWeight = OdDb::kLnWtByLayer;
  t.lineTypeScale = 0.5;
  OdGiLineStyle s = d.styleOf(t);  // by layer: the layer's dashes and weight
  EXPECT_EQ(s.lineWeight, OdDb::kLnWt140);
  EXPECT_EQ(s.dashes, (std::vector<double>{6, -2}));  // 0.5 x LTSCALE 2
  t.lineWeight = OdDb::kLnWt050;
  t.lineTypeScale = 2.0;
  t.layer = d.db->getLayerZeroId().stub();
  t.lineType = d.dashed.stub();
  s = d.styleOf(t);
  EXPECT_EQ(s.lineWeight, OdDb::kLnWt050);
  EXPECT_EQ(s.dashes, (std::vector<double>{24, -8}));
  t.lineType = nullptr;  // by layer on a continuous layer
  EXPECT_TRUE(d.styleOf(t).dashes.empty());
  d.db->setLtscale(-1);  // refused
  EXPECT_EQ(d.db->ltscale(), 2.0);
}

TEST(LineStyles, BlockEntitiesByBlockTakeTheReferencesTypeAndWeight) {
  StyledDrawing d;
  const OdDbObjectId block = d.db->addBlock(OD_T("B"));
  OdDbLinePtr l = OdDbLine::createObject();
  l->setEndPoint({100, 0, 0});
  l->setLinetype(d.byBlock);
  ASSERT_EQ(l->setLineWeight(OdDb::kLnWtByBlock), eOk);
  d.db->addEntity(l.get(), block);
  l.release();
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(block);
  ref->setLayer(d.layer);  // by layer: dashed, 1.40 mm
  d.db->addEntity(ref.get());
  OdGiRecorder rec;
  rec.setLineStyleResolver(odDbLineStyleResolver(d.db.get()));
  rec.draw(ref.get());
  // 100 units of 6 on, 2 off: 13 dashes, all 1.40 mm.
  EXPECT_EQ(rec.count(OdGiRecord::kPolyline), 13u) << rec.describe();
  for (const OdGiRecord& r : rec.records()) {
    EXPECT_EQ(r.traits.lineType, d.dashed.stub());
    EXPECT_EQ(r.traits.lineWeight, OdDb::kLnWt140);
  }
}

TEST(LineStyles, DxfKeepsTypesWeightsAndScales) {
  StyledDrawing d;
  d.db->setLtscale(2.5);
  d.db->setCeltscale(0.5);
  OdDbLinePtr l = OdDbLine::createObject();
  l->setEndPoint({10, 0, 0});
  d.db->addEntity(l.get());
  l->setLinetype(d.dashed);
  EXPECT_EQ(l->setLinetypeScale(0.25), eOk);
  EXPECT_EQ(l->setLinetypeScale(0), eInvalidInput);
  EXPECT_EQ(l->setLineWeight(OdDb::kLnWt211), eOk);
  EXPECT_EQ(l->setLineWeight(static_cast<OdDb::LineWeight>(-4)), eInvalidInput);
  EXPECT_EQ(l->linetype(), OD_T("DASHED"));
  l.release();
  OdDbLinePtr plain = OdDbLine::createObject();
  d.db->addEntity(plain.get());
  EXPECT_EQ(plain->linetype(), OD_T("ByLayer"));
  plain.release();
  std::string text;
  ASSERT_EQ(odWriteDxf(d.db.get(), text), eOk);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const auto has = [&](const std::string& s) { return text.find(s) != std::string::npos; };
  EXPECT_TRUE(has("\n  9\n$LTSCALE\n 40\n2.5\n"));
  EXPECT_TRUE(has("\n  9\n$CELTSCALE\n 40\n0.5\n"));
  // The record with its pattern, after the three every drawing has.
  EXPECT_TRUE(
      has("\n  2\nDASHED\n 70\n0\n  3\nDashed __ __\n 72\n65\n 73\n2\n 40\n8.0\n 49\n6.0\n 74\n"
          "0\n 49\n-2.0\n 74\n0\n"))
      << text.substr(text.find("LTYPE"), 1200);
  EXPECT_TRUE(has("\n  2\nHIDDEN\n"));
  EXPECT_TRUE(has("\n  6\nDASHED\n370\n140\n"));             // the layer's
  EXPECT_TRUE(has("\n  6\nDASHED\n370\n211\n 48\n0.25\n"));  // the line's
  // By layer, weight by layer and scale 1 are written as nothing.
  EXPECT_EQ(text.find("\n  6\nByLayer\n"), std::string::npos);
}

TEST(LineStyles, LeadersDrawTheirPathAndHead) {
  OdDbLeaderPtr p = OdDbLeader::createObject();
  OdGePoint3dArray v;
  v.append(OdGePoint3d(0, 0, 0));
  v.append(OdGePoint3d(10, 0, 0));
  v.append(OdGePoint3d(10, 10, 0));
  p->setVertices(v);
  p->setArrowSize(3);
  OdGiRecorder rec;
  rec.draw(p.get());
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  ASSERT_EQ(rec.count(OdGiRecord::kPolygon), 1u);
  const OdGiRecord& head = *rec.ofKind(OdGiRecord::kPolygon)[0];
  EXPECT_EQ(head.traits.fillType, kOdGiFillAlways);
  EXPECT_TRUE(head.points[0].isEqualTo(OdGePoint3d(0, 0, 0)));
  EXPECT_TRUE(head.points[1].isEqualTo(OdGePoint3d(3, -0.5, 0)) ||
              head.points[1].isEqualTo(OdGePoint3d(3, 0.5, 0)));
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);  // put back
  p->setHasArrowHead(false);
  rec.clear();
  rec.draw(p.get());
  EXPECT_EQ(rec.count(OdGiRecord::kPolygon), 0u);
}

}  // namespace
