// Block references: placement, by-block colours and layers, arrays, extents, nesting limits,
// and blocks with references surviving the drawing file and DXF.
#include <gtest/gtest.h>

#include <cmath>

#include "DbBlockReference.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbLayerTableRecord.h"
#include "DbLine.h"
#include "Ge/GePlane.h"
#include "Gi/GiRecorder.h"

namespace {

const double kPi = 3.14159265358979323846;

// Each test builds its own drawing: layer "A" with colour 3, and block "B" with one line in it.
// The arguments decide how the line's colour and layer resolve: colour 256 is by layer, 0 is by
// block, and without onLayerA the line stays on layer 0.
struct BlockDrawing {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbObjectId block;
  OdDbObjectId layerA;

  // A block "B" with a line from (0,0) to (1,0) of colour `lineColor` on layer `lineLayer`.
  explicit BlockDrawing(OdUInt16 lineColor = 256, bool onLayerA = false) {
    layerA = db->addLayer(OD_T("A"), 3);
    block = db->addBlock(OD_T("B"));
    OdDbLinePtr l = OdDbLine::createObject();
    // Only the end is set; the placement checks rely on a new line starting at the origin.
    l->setEndPoint({1, 0, 0});
    l->setColorIndex(lineColor);
    if (onLayerA) l->setLayer(layerA);
    db->addEntity(l.get(), block);
  }
  // The reference belongs to no drawing yet. Tests in which its own layer or colour matters add it
  // to db themselves.
  OdDbBlockReferencePtr reference(const OdGePoint3d& at = OdGePoint3d::kOrigin) {
    OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
    r->setBlockTableRecord(block);
    r->setPosition(at);
    return r;
  }
};

// The block is scaled first, then turned, then moved: (1,0) becomes (2,0), then (0,2), then
// (10,7). Turning before scaling would apply the y factor 3 instead and end at (10,8).
TEST(BlockReference, PlacesTheBlockByPositionScaleAndRotation) {
  BlockDrawing d;
  OdDbBlockReferencePtr r = d.reference({10, 5, 0});
  ASSERT_EQ(r->setScaleFactors(2, 3, 1), eOk);
  ASSERT_EQ(r->setRotation(kPi / 2), eOk);
  OdGiRecorder rec;
  rec.draw(r.get());
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  const OdGiRecord& line = rec[0];
  EXPECT_LT(line.points[0].distanceTo({10, 5, 0}), 1e-12);
  EXPECT_LT(line.points[1].distanceTo({10, 7, 0}), 1e-12);  // x scaled by 2, then turned
  OdDbExtents ext;
  ASSERT_EQ(r->getGeomExtents(ext), eOk);
  EXPECT_LT(ext.maxPoint().distanceTo({10, 7, 0}), 1e-12);
}

// Runs each pairing of line traits and reference traits through a fresh drawing and compares the
// traits in force when the line is recorded.
TEST(BlockReference, ByBlockColourAndLayerZeroFollowTheReference) {
  struct Case {
    const char* name;
    OdUInt16 lineColor;
    bool lineOnA;
    OdUInt16 refColor;
    bool refOnA;
    OdUInt16 drawnColor;  // the colour index in force for the line
    bool drawnOnA;
  };
  // By layer is recorded as 256 and not replaced by the layer's colour, so the last two rows
  // expect 256 although layer A has colour 3. The exception is row two: a by-block line under a
  // by-layer reference gets the 3 itself.
  const Case cases[] = {
      {"by block takes the reference's colour", 0, false, 5, false, 5, false},
      {"by block of a by-layer reference takes its layer's colour", 0, false, 256, true, 3, true},
      {"own colour stays", 1, false, 5, false, 1, false},
      {"layer 0 takes the reference's layer", 256, false, 256, true, 256, true},
      {"another layer stays", 256, true, 5, false, 256, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockDrawing d(c.lineColor, c.lineOnA);
    OdDbBlockReferencePtr r = d.reference();
    r->setColorIndex(c.refColor);
    // The layer is set by ID before the reference joins the drawing, and the rows with refOnA
    // count on addEntity keeping it.
    if (c.refOnA) r->setLayer(d.layerA);
    d.db->addEntity(r.get());
    OdGiRecorder rec;
    rec.draw(r.get());
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].traits.color, c.drawnColor);
    // Both sides are booleans, so a line drawn on layer A when it should not be fails just like
    // one missing from it.
    EXPECT_EQ(rec[0].traits.layer == d.layerA.stub(), c.drawnOnA);
    // The reference's own traits are back afterwards.
    EXPECT_EQ(rec.traits().color(), 7);
  }
}

// The line is on A while the reference stays on layer 0, so an empty recording shows that the
// layer of the entity inside the block is tested too, not just the reference's.
TEST(BlockReference, EntitiesOnLayersThatAreOffAreNotDrawn) {
  BlockDrawing d(256, true);
  OdDbBlockReferencePtr r = d.reference();
  d.db->addEntity(r.get());
  {
    // The inner scope drops the pointer opened for write before drawing begins and the layer has
    // to be read.
    OdDbLayerTableRecordPtr pLayer =
        OdDbLayerTableRecord::cast(d.layerA.openObject(OdDb::kForWrite).get());
    pLayer->setIsOff(true);
  }
  OdGiRecorder rec;
  rec.draw(r.get());
  EXPECT_TRUE(rec.empty());
}

TEST(BlockReference, AnArrayDrawsEveryCopyAndItsCornersBoundTheExtents) {
  BlockDrawing d;
  OdDbBlockReferencePtr r = d.reference();
  // Three columns 5 apart and two rows 10 apart make 6 copies. The farthest starts at (10,10) and
  // its line ends at (11,10), the expected maximum corner.
  ASSERT_EQ(r->setArray(3, 2, 5.0, 10.0), eOk);
  OdGiRecorder rec;
  rec.draw(r.get());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyline), 6u);
  OdDbExtents ext;
  ASSERT_EQ(r->getGeomExtents(ext), eOk);
  EXPECT_LT(ext.minPoint().distanceTo({0, 0, 0}), 1e-12);
  EXPECT_LT(ext.maxPoint().distanceTo({11, 10, 0}), 1e-12);
  // Both a zero count and a product of a million copies are refused, and the refusal leaves the
  // earlier array in place, as the column count of 3 shows.
  EXPECT_EQ(r->setArray(0, 1, 0, 0), eInvalidInput);
  EXPECT_EQ(r->setArray(1000, 1000, 1, 1), eInvalidInput);
  EXPECT_EQ(r->columns(), 3);
}

TEST(BlockReference, CirclesStayCirclesUnderUniformScaleAndFlattenOtherwise) {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  const OdDbObjectId block = db->addBlock(OD_T("C"));
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setRadius(1);
  db->addEntity(c.get(), block);
  OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
  r->setBlockTableRecord(block);
  // Uniform is judged by the size of the factors, not their sign: -2 and 2 still give a true
  // circle, with the positive radius 2.
  r->setScaleFactors(-2, 2, 1);  // mirrored, uniform
  OdGiRecorder rec;
  rec.draw(r.get());
  ASSERT_EQ(rec.count(OdGiRecord::kCircle), 1u);
  EXPECT_DOUBLE_EQ(rec[0].radius, 2.0);
  r->setScaleFactors(2, 1, 1);
  // The recorder keeps adding to its records, so it is cleared to let the counts below speak for
  // the second drawing alone.
  rec.clear();
  rec.draw(r.get());
  EXPECT_EQ(rec.count(OdGiRecord::kCircle), 0u);
  ASSERT_EQ(rec.count(OdGiRecord::kPolyline), 1u);
  for (const OdGePoint3d& p : rec[0].points)
    EXPECT_NEAR((p.x / 2) * (p.x / 2) + p.y * p.y, 1.0, 1e-9);  // on the ellipse
}

// A block that holds a reference to itself, and a chain of blocks deeper than the limit: both
// draw and measure in bounded time, cut off where the limits say.
TEST(BlockReference, SelfReferenceAndDeepNestingAreCutOff) {
  BlockDrawing d;
  OdDbBlockReferencePtr inner = d.reference({2, 0, 0});
  // Drawing B now meets a reference to B while B is still being drawn. That inner reference is
  // skipped, which leaves the single line of the outer pass.
  d.db->addEntity(inner.get(), d.block);  // B now inserts B
  OdDbBlockReferencePtr top = d.reference();
  OdGiRecorder rec;
  rec.draw(top.get());
  EXPECT_EQ(rec.count(OdGiRecord::kPolyline), 1u) << "B is not drawn again inside itself";
  OdDbExtents ext;
  ASSERT_EQ(top->getGeomExtents(ext), eOk);

  // A chain: block i holds a line and two references to block i + 1.
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  const int depth = 40;
  std::vector<OdDbObjectId> blocks;
  for (int i = 0; i < depth; ++i) blocks.push_back(db->addBlock(OdString().format(OD_T("L%d"), i)));
  for (int i = 0; i < depth; ++i) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setEndPoint({1, 0, 0});
    db->addEntity(l.get(), blocks[i]);
    // The last block gets its line but no references, since there is no block i + 1 to point to.
    if (i + 1 == depth) break;
    // Two references per block double the work at each level: block i is reached 2^i times, so 40
    // levels come to 2^40 - 1 lines.
    for (int k = 0; k < 2; ++k) {
      OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
      r->setBlockTableRecord(blocks[i + 1]);
      db->addEntity(r.get(), blocks[i]);
    }
  }
  OdDbBlockReferencePtr root = OdDbBlockReference::createObject();
  root->setBlockTableRecord(blocks[0]);
  OdGiRecorder deep;
  deep.draw(root.get());
  // 2^40 lines without the limits; the nesting limit keeps kMaxNesting levels, the budget the
  // total.
  EXPECT_GT(deep.size(), 1000u);
  // Ten full levels give 1023 lines and nine only 511, so the lower bound catches a nesting limit
  // set too tight, while this upper bound catches a budget that is not kept.
  EXPECT_LE(deep.size(), static_cast<size_t>(OdDbBlockReference::kMaxDrawnEntities));
  EXPECT_EQ(root->getGeomExtents(ext), eOk);
}

TEST(BlockReference, TransformByMovesTurnsAndMirrors) {
  BlockDrawing d;
  OdDbBlockReferencePtr r = d.reference({1, 1, 0});
  OdDbExtents before;
  ASSERT_EQ(r->getGeomExtents(before), eOk);
  // The turn is about the world origin, not the insertion point, so the position itself goes from
  // (1,1) to (-1,1) and the rotation grows by the same quarter turn.
  ASSERT_EQ(r->transformBy(OdGeMatrix3d::rotation(kPi / 2, OdGeVector3d::kZAxis)), eOk);
  EXPECT_LT(r->position().distanceTo({-1, 1, 0}), 1e-12);
  EXPECT_NEAR(r->rotation(), kPi / 2, 1e-12);
  ASSERT_EQ(r->transformBy(OdGeMatrix3d::scaling(3)), eOk);
  double sx, sy, sz;
  r->getScaleFactors(sx, sy, sz);
  EXPECT_NEAR(sx, 3, 1e-12);
  OdGiRecorder rec;
  rec.draw(r.get());
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_LT(rec[0].points[1].distanceTo({-3, 6, 0}), 1e-9);
  // A mirror in the y axis: the line now runs the other way.
  OdDbBlockReferencePtr m = d.reference();
  // The plane passes through the origin with its normal along x, so x changes sign and the end
  // (1,0) lands on (-1,0).
  ASSERT_EQ(m->transformBy(
                OdGeMatrix3d::mirroring(OdGePlane(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis))),
            eOk);
  rec.clear();
  rec.draw(m.get());
  EXPECT_LT(rec[0].points[1].distanceTo({-1, 0, 0}), 1e-9);
}

TEST(BlockReference, BlocksAndReferencesSurviveTheDrawingFileAndDxf) {
  BlockDrawing d(0);
  OdDbBlockReferencePtr r = d.reference({4, 4, 0});
  r->setRotation(0.25);
  r->setArray(2, 1, 3, 0);
  r->setColorIndex(2);
  d.db->addEntity(r.get());
  // The extents are taken while r is still held. They depend on position, rotation and array
  // together, so one comparison after reading covers all three.
  OdDbExtents before;
  ASSERT_EQ(r->getGeomExtents(before), eOk);
  r.release();

  std::vector<OdUInt8> bytes;
  OdString error;
  ASSERT_EQ(odWriteDatabase(d.db.get(), bytes, &error), eOk) << error.toUtf8();
  OdDbDatabasePtr vqd = odReadDatabase(bytes.data(), bytes.size());
  std::string text;
  ASSERT_EQ(odWriteDxf(d.db.get(), text, &error), eOk) << error.toUtf8();
  OdDbDatabasePtr dxf = odReadDxf(text);
  // Both copies come from the same source drawing and must pass the same checks, so a value lost
  // by just one of the formats shows up here.
  for (OdDbDatabase* pDb : {vqd.get(), dxf.get()}) {
    const OdDbObjectIdArray ids = pDb->entityIds(pDb->getModelSpaceId());
    ASSERT_EQ(ids.size(), 1u);
    OdDbBlockReferencePtr back = OdDbBlockReference::cast(ids[0].openObject().get());
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back->columns(), 2);
    OdDbExtents after;
    ASSERT_EQ(back->getGeomExtents(after), eOk);
    EXPECT_LT(after.minPoint().distanceTo(before.minPoint()), 1e-9);
    EXPECT_LT(after.maxPoint().distanceTo(before.maxPoint()), 1e-9);
    OdGiRecorder rec;
    rec.draw(back.get());
    // One line in each of the two columns, which shows that the block's contents came back along
    // with the reference.
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].traits.color, 2) << "the by-block line takes the reference's colour";
  }
}

}  // namespace
