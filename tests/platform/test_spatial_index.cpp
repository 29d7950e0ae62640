// The spatial index against a brute-force search: random edits of a drawing (add, erase,
// bring back, move, undo of a move, edits while open for write, block edits under nested
// references, transformations, a save and load), and after each step the index must answer
// exactly what asking every entity answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "DbBlockReference.h"
#include "DbCircle.h"
#include "DbDatabase.h"
#include "DbFiles.h"
#include "DbLine.h"
#include "DbPolyline.h"
#include "DbSpatialIndex.h"

namespace {

// The extents the index is to keep: the entity's own.
bool exactExtents(const OdDbObjectId& id, OdDbExtents& ext) {
  OdDbObjectPtr obj = id.openObject(OdDb::kForRead);
  OdDbEntityPtr ent = obj.isNull() ? OdDbEntityPtr() : OdDbEntity::cast(obj.get());
  if (ent.isNull()) return false;
  ext.reset();
  return ent->getGeomExtents(ext) == eOk && ext.isValidExtents();
}

bool meets(const OdDbExtents& e, const OdDbIndexBox& b) {
  return e.minPoint().x <= b.xmax && e.maxPoint().x >= b.xmin && e.minPoint().y <= b.ymax &&
         e.maxPoint().y >= b.ymin;
}

// Differences between the index and a search of every entity of a block, as text (empty: none):
// every entity in order with its extents, then the answers to a few windows.
std::string compareWithBruteForce(OdDbDatabase* db, const OdDbObjectId& block, std::mt19937& rng) {
  std::ostringstream out;
  const OdDbIndexBox all{-1e300, -1e300, 1e300, 1e300};
  std::vector<OdDbIndexHit> hits;
  OdDbSpatialIndex::query(db, block, all, 1.0, hits, false);
  const OdDbObjectIdArray ids = db->entityIds(block);
  if (hits.size() != ids.size())
    out << "index holds " << hits.size() << " of " << ids.size() << "\n";
  for (size_t i = 0; i < std::min<size_t>(hits.size(), ids.size()); ++i) {
    if (hits[i].id != ids[i]) {
      out << "at " << i << " handle " << hits[i].id.getHandle() << " instead of "
          << ids[i].getHandle() << "\n";
      break;
    }
    OdDbExtents ext;
    const bool has = exactExtents(ids[i], ext);
    if (has != hits[i].hasExtents || (has && (ext.minPoint().x != hits[i].extents.minPoint().x ||
                                              ext.minPoint().y != hits[i].extents.minPoint().y ||
                                              ext.maxPoint().x != hits[i].extents.maxPoint().x ||
                                              ext.maxPoint().y != hits[i].extents.maxPoint().y)))
      out << "handle " << ids[i].getHandle() << ": extents differ\n";
  }
  std::uniform_real_distribution<double> at(-120, 120), size(0, 60);
  for (int q = 0; q < 12; ++q) {
    const double x = at(rng), y = at(rng);
    const OdDbIndexBox box{x, y, x + size(rng), y + size(rng)};
    std::vector<OdDbObjectId> expected;
    for (const OdDbObjectId& id : ids) {
      OdDbExtents ext;
      if (!exactExtents(id, ext) || meets(ext, box)) expected.push_back(id);
    }
    std::vector<OdDbObjectId> got = OdDbSpatialIndex::query(db, block, box, 1.0, false);
    if (got != expected)
      out << "window " << q << ": " << got.size() << " found, " << expected.size() << " expected\n";
  }
  return out.str();
}

// A drawing with nested blocks: "Inner" (a circle), "Outer" (a line and a reference of Inner),
// and in model space references of both among the loose entities.
struct Drawing {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbObjectId inner, outer;
  std::vector<OdDbObjectId> placed;  // what the edits may touch

  Drawing() {
    inner = db->addBlock(OD_T("Inner"));
    outer = db->addBlock(OD_T("Outer"));
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter({1, 1, 0});
    c->setRadius(2);
    db->addEntity(c.get(), inner);
    OdDbLinePtr l = OdDbLine::createObject();
    l->setEndPoint({5, 0, 0});
    db->addEntity(l.get(), outer);
    db->addEntity(reference(inner, {3, 3, 0}).get(), outer);
  }
  static OdDbBlockReferencePtr reference(const OdDbObjectId& block, const OdGePoint3d& at) {
    OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
    r->setBlockTableRecord(block);
    r->setPosition(at);
    return r;
  }
};

OdDbEntityPtr randomEntity(std::mt19937& rng, const Drawing& d) {
  std::uniform_real_distribution<double> at(-100, 100), len(0.01, 20);
  const OdGePoint3d p(at(rng), at(rng), 0);
  switch (rng() % 4) {
    case 0: {
      OdDbLinePtr l = OdDbLine::createObject();
      l->setStartPoint(p);
      l->setEndPoint(p + OdGeVector3d(len(rng), len(rng) - 10, 0));
      return l;
    }
    case 1: {
      OdDbCirclePtr c = OdDbCircle::createObject();
      c->setCenter(p);
      c->setRadius(len(rng));
      return c;
    }
    case 2: {
      OdDbPolylinePtr pl = OdDbPolyline::createObject();
      pl->addVertexAt(0, OdGePoint2d(p.x, p.y), 0.5);
      pl->addVertexAt(1, OdGePoint2d(p.x + len(rng), p.y + len(rng)));
      if (rng() % 2) pl->setConstantWidth(len(rng) / 4);
      return pl;
    }
    default: {
      OdDbBlockReferencePtr r = Drawing::reference(rng() % 2 ? d.inner : d.outer, p);
      r->setRotation(len(rng));
      return r;
    }
  }
}

OdGeMatrix3d randomTransform(std::mt19937& rng) {
  std::uniform_real_distribution<double> d(-30, 30), a(0, 6.28);
  OdGeMatrix3d m;
  switch (rng() % 3) {
    case 0:
      return m.setToTranslation(OdGeVector3d(d(rng), d(rng), 0));
    case 1:
      return m.setToRotation(a(rng), OdGeVector3d::kZAxis, OdGePoint3d(d(rng), d(rng), 0));
    default:
      return m.setToScaling(0.5 + std::fabs(d(rng)) / 30, OdGePoint3d(d(rng), d(rng), 0));
  }
}

// Runs seeded random edits; returns the first difference found (empty: none).
std::string runRandomEdits(unsigned seed, int steps) {
  std::mt19937 rng(seed);
  Drawing d;
  OdDbDatabase* db = d.db.get();
  const OdDbObjectId ms = db->getModelSpaceId();
  for (int i = 0; i < 40; ++i) d.placed.push_back(db->addEntity(randomEntity(rng, d).get()));
  std::string diff = compareWithBruteForce(db, ms, rng);
  if (!diff.empty()) return "after the first build: " + diff;
  OdDbEntityPtr heldOpen;  // an entity kept open for write across queries
  for (int step = 0; step < steps; ++step) {
    const OdDbObjectId target = d.placed[rng() % d.placed.size()];
    const int what = static_cast<int>(rng() % 11);
    std::string name;
    switch (what) {
      case 0:
      case 1:
        name = "add";
        d.placed.push_back(db->addEntity(randomEntity(rng, d).get()));
        break;
      case 2: {
        name = "erase or bring back";
        OdDbObjectPtr o = target.openObject(OdDb::kForWrite, true);
        if (!o.isNull()) o->erase(!o->isErased());
        break;
      }
      case 3:
      case 4: {
        name = "transform";
        OdDbEntityPtr e = OdDbEntity::cast(target.openObject(OdDb::kForWrite).get());
        if (!e.isNull()) e->transformBy(randomTransform(rng));
        break;
      }
      case 5: {
        // A move, then its undo: the entity's state before, put back.
        name = "move and undo";
        OdDbEntityPtr e = OdDbEntity::cast(target.openObject(OdDb::kForWrite).get());
        if (e.isNull()) break;
        OdRxObjectPtr before = e->clone();
        e->transformBy(randomTransform(rng));
        e.release();
        if (!(diff = compareWithBruteForce(db, ms, rng)).empty()) break;
        e = OdDbEntity::cast(target.openObject(OdDb::kForWrite).get());
        e->copyFrom(before.get());
        break;
      }
      case 6: {
        name = "change while open for write";
        heldOpen = OdDbEntity::cast(target.openObject(OdDb::kForWrite).get());
        if (heldOpen.isNull()) break;
        heldOpen->transformBy(randomTransform(rng));
        if (!(diff = compareWithBruteForce(db, ms, rng)).empty()) break;
        heldOpen->transformBy(randomTransform(rng));  // no new opening: the index must see it
        break;
      }
      case 7: {
        name = "close the entity held open";
        heldOpen.release();
        break;
      }
      case 8: {
        // Block edits: the definitions change, and with them the references in model space.
        name = "edit a block definition";
        const OdDbObjectId block = rng() % 2 ? d.inner : d.outer;
        const OdDbObjectIdArray content = db->entityIds(block);
        if (rng() % 2 || content.isEmpty()) {
          OdDbLinePtr l = OdDbLine::createObject();
          l->setEndPoint({static_cast<double>(rng() % 20), 7, 0});
          db->addEntity(l.get(), block);
        } else {
          OdDbEntityPtr e =
              OdDbEntity::cast(content[rng() % content.size()].openObject(OdDb::kForWrite).get());
          if (!e.isNull()) e->transformBy(randomTransform(rng));
        }
        break;
      }
      case 9: {
        name = "save and load";
        heldOpen.release();
        std::vector<OdUInt8> bytes;
        if (odWriteDatabase(db, bytes) != eOk) return "the drawing could not be written";
        Drawing loaded;
        loaded.db = odReadDatabase(bytes.data(), bytes.size());
        if (loaded.db.isNull()) return "the drawing could not be read";
        loaded.inner = loaded.db->getBlockId(OD_T("Inner"));
        loaded.outer = loaded.db->getBlockId(OD_T("Outer"));
        for (const OdDbObjectId& id : loaded.db->entityIds(loaded.db->getModelSpaceId(), true))
          loaded.placed.push_back(id);
        d = loaded;
        db = d.db.get();
        break;
      }
      default: {
        name = "transform a reference";
        OdDbBlockReferencePtr r =
            OdDbBlockReference::cast(target.openObject(OdDb::kForWrite).get());
        if (!r.isNull()) r->transformBy(randomTransform(rng));
        break;
      }
    }
    if (diff.empty()) diff = compareWithBruteForce(db, db->getModelSpaceId(), rng);
    if (diff.empty()) diff = compareWithBruteForce(db, d.outer, rng);
    if (!diff.empty()) return "step " + std::to_string(step) + " (" + name + "): " + diff;
  }
  return std::string();
}

TEST(SpatialIndex, StaysExactThroughRandomEdits) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(runRandomEdits(seed, 150), "");
  }
}

// The comparison above notices an index that is not told about changes.
TEST(SpatialIndex, BruteForceComparisonCatchesAStaleIndex) {
  OdDbSpatialIndex::setNotificationsEnabledForTests(false);
  const std::string diff = runRandomEdits(1, 150);
  OdDbSpatialIndex::setNotificationsEnabledForTests(true);
  EXPECT_NE(diff, "");
}

TEST(SpatialIndex, BuildsOncePerBlockAndRebuildsAfterManyChanges) {
  Drawing d;
  OdDbDatabase* db = d.db.get();
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) db->addEntity(randomEntity(rng, d).get());
  EXPECT_EQ(OdDbSpatialIndex::stats(db).builds, 0u);  // nothing until a query
  const OdDbIndexBox box{0, 0, 10, 10};
  OdDbSpatialIndex::query(db, db->getModelSpaceId(), box, 1.0);
  OdDbSpatialIndex::query(db, db->getModelSpaceId(), box, 1.0);
  OdDbIndexStats s = OdDbSpatialIndex::stats(db);
  EXPECT_EQ(s.builds, 1u);
  EXPECT_EQ(s.entries, 2000u);
  EXPECT_EQ(s.measured, 2000u);
  // A few changes are measured on their own, without a new tree.
  for (int i = 0; i < 10; ++i) db->addEntity(randomEntity(rng, d).get());
  OdDbSpatialIndex::query(db, db->getModelSpaceId(), box, 1.0);
  s = OdDbSpatialIndex::stats(db);
  EXPECT_EQ(s.builds, 1u);
  EXPECT_EQ(s.loose, 10u);
  EXPECT_EQ(s.measured, 2010u);
  // Many make a new tree.
  for (int i = 0; i < 1000; ++i) db->addEntity(randomEntity(rng, d).get());
  EXPECT_EQ(compareWithBruteForce(db, db->getModelSpaceId(), rng), "");
  s = OdDbSpatialIndex::stats(db);
  EXPECT_EQ(s.builds, 2u);
  EXPECT_EQ(s.loose, 0u);
  EXPECT_EQ(s.entries, 3010u);
}

}  // namespace

namespace {

// A polyline's extents leave its widths out; its strokes reach as far as half the width. A
// drawing query counts them, a selection does not; and a change of width is seen.
TEST(SpatialIndex, WidthsCountForDrawingButNotForSelection) {
  OdDbDatabasePtr db = OdDbDatabase::createObject();
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  pl->addVertexAt(0, OdGePoint2d(0, 0));
  pl->addVertexAt(1, OdGePoint2d(10, 0));
  pl->setConstantWidth(4);
  const OdDbObjectId id = db->addEntity(pl.get());
  pl.release();
  const OdDbObjectId ms = db->getModelSpaceId();
  const OdDbIndexBox above{0, 1.5, 10, 3};  // 1.5 above the centre line: inside half of 4
  EXPECT_EQ(OdDbSpatialIndex::query(db.get(), ms, above, 1.0, true), std::vector<OdDbObjectId>{id});
  EXPECT_TRUE(OdDbSpatialIndex::query(db.get(), ms, above, 1.0, false).empty());
  OdDbPolylinePtr(OdDbPolyline::cast(id.openObject(OdDb::kForWrite).get()))->setConstantWidth(2);
  EXPECT_TRUE(OdDbSpatialIndex::query(db.get(), ms, above, 1.0, true).empty());
}

}  // namespace
