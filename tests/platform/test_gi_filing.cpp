// Filing of the platform's temporary entity classes: DWG records that read back exactly,
// damaged and newer records refused cleanly, and DXF output that reads back.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbEllipse.h"
#include "DbFiler.h"
#include "DbFiles.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"

namespace {

// Builds one entity of six classes and sends it through the DWG memory filer and the DXF text
// writer and back. The make functions are the shared input: the parameterized tests reach them
// through FilingCase, and the DXF test calls them directly. A DWG round trip writes the fields to
// a filer, hands its bytes to a second one, reads them into a new object and compares extents and
// bytes. The damage tests instead write a class block by hand after the base class fields, then
// rewind the same filer before reading.
OdDbEntityPtr makePolyline() {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, {0, 0}, 0.5, 1.0, 2.0, 7);
  pl->addVertexAt(1, {10, 0});
  pl->addVertexAt(2, {10, 10}, -0.25);
  pl->setClosed(true);
  pl->setConstantWidth(0.5);
  // Comes after setConstantWidth, so vertex 0 ends with widths 1.0 and 2.0 whatever the constant
  // width does to widths already set.
  pl->setWidthsAt(0, 1.0, 2.0);
  pl->setElevation(1.5);
  return pl;
}

// One loop has straight edges and an empty bulge array, the other has one bulge per vertex, so
// both forms are filed. A bulge is the tangent of a quarter of the arc's angle and belongs to the
// edge that starts at its vertex: 0.3 bends the edge from (6,2) to (4,6) by about 67 degrees.
OdDbEntityPtr makeHatch() {
  OdDbHatchPtr h = OdDbHatch::createObject();
  OdGePoint2dArray a, b;
  for (auto p : {OdGePoint2d(0, 0), OdGePoint2d(8, 0), OdGePoint2d(8, 8), OdGePoint2d(0, 8)})
    a.append(p);
  for (auto p : {OdGePoint2d(2, 2), OdGePoint2d(6, 2), OdGePoint2d(4, 6)}) b.append(p);
  OdGeDoubleArray bulges;
  bulges.append(0.0);
  bulges.append(0.3);
  bulges.append(0.0);
  h->appendLoop(OdDbHatch::kPolyline, a, OdGeDoubleArray());
  h->appendLoop(OdDbHatch::kPolyline, b, bulges);
  h->setPattern(OdDbHatch::kPreDefined, OD_T("SOLID"));
  return h;
}

OdDbEntityPtr makeText() {
  OdDbTextPtr t = OdDbText::createObject();
  // The last character lies outside ASCII, so the string has to survive both the DWG and the DXF
  // encoding.
  t->setTextString(OD_T("Filed text \x6CE8"));
  t->setPosition({1, 2, 0});
  t->setHeight(2.5);
  t->setRotation(0.3);
  return t;
}

OdDbEntityPtr makeArc() {
  OdDbArcPtr a = OdDbArc::createObject();
  a->setCenter({3, 4, 0});
  a->setRadius(2.0);
  // The arc from 0.5 to 2.5 radians passes the top of its circle at about 1.57, so its highest
  // point is y = 6 and not one of its end points.
  a->setStartAngle(0.5);
  a->setEndAngle(2.5);
  return a;
}

OdDbEntityPtr makeCircle() {
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter({-3, 4, 0});
  c->setRadius(1.25);
  return c;
}

OdDbEntityPtr makeEllipse() {
  OdDbEllipsePtr e = OdDbEllipse::createObject();
  // The given axis has length 2, so the ratio 2.5 makes the other half axis 5. The parameters 0.2
  // to 4.0 leave the ellipse open.
  e->set({0, 0, 0}, OdGeVector3d::kZAxis, {0, 2, 0}, 2.5, 0.2, 4.0);  // ratio above 1
  return e;
}

struct FilingCase {
  const char* name;
  // A function and not a finished entity, so that a test builds its own object when it runs.
  OdDbEntityPtr (*make)();
};

// Test listings and failure messages show the case by its name.
void PrintTo(const FilingCase& c, std::ostream* os) {
  *os << c.name;
}

// The ASSERT lines return from this helper alone; the calling test goes on after such a failure.
void expectSameExtents(const OdDbEntity* a, const OdDbEntity* b, double eps = 1e-9) {
  OdDbExtents ea, eb;
  ASSERT_EQ(a->getGeomExtents(ea), eOk);
  ASSERT_EQ(b->getGeomExtents(eb), eOk);
  EXPECT_NEAR(ea.minPoint().distanceTo(eb.minPoint()), 0.0, eps);
  EXPECT_NEAR(ea.maxPoint().distanceTo(eb.maxPoint()), 0.0, eps);
}

class EntityFiling : public ::testing::TestWithParam<FilingCase> {};

TEST_P(EntityFiling, DwgRecordReadsBackAndWritesTheSameBytes) {
  OdDbEntityPtr src = GetParam().make();
  OdDbDwgMemoryFilerPtr out = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(src->dwgOutFields(out.get()), eOk);
  OdDbDwgMemoryFilerPtr in = OdDbDwgMemoryFiler::createObject(nullptr);
  in->setBytes(out->bytes());
  // Creating through the source's class descriptor lets one test body serve all the cases. The
  // pointer returned by create() dies at the end of this statement, so dst must hold a reference
  // of its own.
  OdDbEntityPtr dst = OdDbEntity::cast(src->isA()->create().get());
  ASSERT_EQ(dst->dwgInFields(in.get()), eOk);
  // Nothing left over means that the reader consumed exactly what the writer produced.
  EXPECT_EQ(in->bytesLeft(), 0u);
  expectSameExtents(src.get(), dst.get());
  OdDbDwgMemoryFilerPtr again = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(dst->dwgOutFields(again.get()), eOk);
  // Catches fields that extents can't show, such as vertex widths: a value lost in reading would
  // change the second record.
  EXPECT_TRUE(again->bytes() == out->bytes());
}

TEST_P(EntityFiling, EveryTruncationIsRefused) {
  OdDbEntityPtr src = GetParam().make();
  OdDbDwgMemoryFilerPtr out = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(src->dwgOutFields(out.get()), eOk);
  const OdBinaryData& bytes = out->bytes();
  // Stops one short of the full size, because the complete record must read back. Length 0 covers
  // the empty record.
  for (unsigned len = 0; len < bytes.size(); ++len) {
    OdDbDwgMemoryFilerPtr in = OdDbDwgMemoryFiler::createObject(nullptr);
    in->setBytes(bytes.getPtr(), len);
    OdDbEntityPtr dst = OdDbEntity::cast(src->isA()->create().get());
    // Any status but eOk will do, since the cut may fall in the base class fields or in the
    // class's own.
    EXPECT_NE(dst->dwgInFields(in.get()), eOk) << "length " << len;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, EntityFiling,
    ::testing::Values(FilingCase{"Polyline", &makePolyline}, FilingCase{"Hatch", &makeHatch},
                      FilingCase{"Text", &makeText}, FilingCase{"Arc", &makeArc},
                      FilingCase{"Circle", &makeCircle}, FilingCase{"Ellipse", &makeEllipse}),
    [](const ::testing::TestParamInfo<FilingCase>& i) { return std::string(i.param.name); });

// A record whose vertex count is huge but whose data ends soon after.
TEST(EntityFilingDamage, HugeCountsAllocateNothing) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  OdDbDwgMemoryFilerPtr f = OdDbDwgMemoryFiler::createObject(nullptr);
  // The qualified call skips virtual dispatch and writes just the OdDbEntity part; the polyline
  // block follows by hand, in the order its reader expects.
  ASSERT_EQ(pl->OdDbEntity::dwgOutFields(f.get()), eOk);
  f->wrUInt8(1);     // version
  f->wrUInt8(0);     // closed
  f->wrDouble(0.0);  // constant width
  f->wrDouble(0.0);  // elevation
  f->wrDouble(0.0);  // thickness
  f->wrVector3d(OdGeVector3d::kZAxis);
  // 4294967295 vertices at 16 bytes per point would need about 64 GiB if the reader reserved room
  // from the count alone. One point follows.
  f->wrUInt32(0xFFFFFFFFu);
  f->wrPoint2d(OdGePoint2d(1, 2));
  f->rewind();
  OdDbPolylinePtr dst = OdDbPolyline::createObject();
  EXPECT_NE(dst->dwgInFields(f.get()), eOk);
  EXPECT_EQ(dst->numVerts(), 0u);
}

TEST(EntityFilingDamage, NewerBlockAsksForAProxy) {
  OdDbCirclePtr c = OdDbCircle::createObject();
  OdDbDwgMemoryFilerPtr f = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(c->OdDbEntity::dwgOutFields(f.get()), eOk);
  // One above the version 1 written in the other hand-made records. Nothing follows it, so the
  // reader has to decide on this byte before reading further.
  f->wrUInt8(2);
  f->rewind();
  EXPECT_EQ(OdDbCircle::createObject()->dwgInFields(f.get()), eMakeMeProxy);
}

TEST(EntityFilingDamage, NonsenseValuesAreRefused) {
  OdDbCirclePtr c = OdDbCircle::createObject();
  OdDbDwgMemoryFilerPtr f = OdDbDwgMemoryFiler::createObject(nullptr);
  ASSERT_EQ(c->OdDbEntity::dwgOutFields(f.get()), eOk);
  f->wrUInt8(1);
  f->wrPoint3d(OdGePoint3d(0, 0, 0));
  // The record is otherwise complete, so the refusal must come from the value and not from running
  // out of data.
  f->wrDouble(-4.0);  // negative radius
  f->wrVector3d(OdGeVector3d::kZAxis);
  f->wrDouble(0.0);
  f->rewind();
  OdDbCirclePtr dst = OdDbCircle::createObject();
  EXPECT_EQ(dst->dwgInFields(f.get()), eBadFileFormat);
  // The refused radius must not reach the object: it still reports 1.0 and not -4.0.
  EXPECT_EQ(dst->radius(), 1.0);
}

TEST(EntityFilingDxf, EntitiesReadBackFromDxf) {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  const std::vector<OdDbEntityPtr> made = {makePolyline(), makeHatch(),  makeText(),
                                           makeArc(),      makeCircle(), makeEllipse()};
  for (const OdDbEntityPtr& e : made) db->addEntity(e.get(), db->getModelSpaceId());
  std::string text;
  ASSERT_EQ(odWriteDxf(db.get(), text), eOk);
  for (const char* name : {"LWPOLYLINE", "AcDbPolyline", "HATCH", "AcDbHatch", "TEXT", "AcDbText",
                           "ARC", "AcDbArc", "CIRCLE", "AcDbCircle", "ELLIPSE", "AcDbEllipse"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  // Starts at -1, so the 0 expected below can come from the reader alone.
  int skipped = -1;
  OdDbDatabasePtr back = odReadDxf(text, &skipped);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(skipped, 0);
  const OdDbObjectIdArray ids = back->entityIds(back->getModelSpaceId());
  // Must stop the test on a mismatch, because the loop pairs entities by position and indexes made
  // with i.
  ASSERT_EQ(ids.size(), made.size());
  for (unsigned i = 0; i < ids.size(); ++i) {
    OdDbEntityPtr e = OdDbEntity::cast(ids[i].openObject().get());
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(e->isA(), made[i]->isA());
    // Looser than the helper's default of 1e-9, since the coordinates have passed through decimal
    // text.
    expectSameExtents(made[i].get(), e.get(), 1e-6);
  }
}

}  // namespace
