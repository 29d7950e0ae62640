// Frames that draw only what meets the view: a culled frame draws, for every entity that meets
// the view, the same primitives as the frame of every entity; on drawings with notes of every
// class across the view's edges, at several zooms and turns of the user coordinate system,
// before and after the notes move. The crossing selection through the index selects what a
// search of every entity selects. Far below a pixel, entities become merged dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "CrossingSelector.h"
#include "DbCircle.h"
#include "DbLine.h"
#include "DbPolyline.h"
#include "DbSpatialIndex.h"
#include "DbText.h"
#include "EntityExtents.h"
#include "Gi/GiExtents.h"
#include "Gi/GiRecorder.h"
#include "note_fixture.h"
#include "note_samples.h"

namespace {

const double kPi = 3.14159265358979323846;

class CulledFrameTest : public NoteFixture {
 protected:
  // Copies of every sample note and some platform entities, spread over three times the width
  // and height of the view around its centre, so that many lie across its edges.
  void fill(const OdGePoint3d& centre, double unitsPerPixel) {
    std::mt19937 rng(11);
    const double w = 800 * unitsPerPixel, h = 600 * unitsPerPixel;
    std::uniform_real_distribution<double> ux(-1.5 * w, 1.5 * w), uy(-1.5 * h, 1.5 * h);
    // On the edges themselves as well.
    std::vector<OdGePoint3d> places;
    for (double fx : {-0.5, 0.5})
      for (double fy : {-0.4, 0.0, 0.4})
        places.emplace_back(centre.x + fx * w, centre.y + fy * h, 0);
    for (double fy : {-0.5, 0.5})
      for (double fx : {-0.3, 0.2}) places.emplace_back(centre.x + fx * w, centre.y + fy * h, 0);
    for (int i = 0; i < 30; ++i) places.emplace_back(centre.x + ux(rng), centre.y + uy(rng), 0);
    size_t k = 0;
    for (const OdGePoint3d& at : places) {
      const NoteSample& s = noteSamples()[k++ % noteSamples().size()];
      OdDbEntityPtr note = s.make();
      OdGiExtentsCollector ext;
      ext.draw(note.get());
      if (ext.extents().isValidExtents()) {
        const OdGePoint3d lo = ext.extents().minPoint(), hi = ext.extents().maxPoint();
        OdGeMatrix3d move;
        move.setToTranslation(at - OdGePoint3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0));
        note->transformBy(move);
      }
      notes.push_back(add(note.get()));
    }
    for (int i = 0; i < 120; ++i) {
      const OdGePoint3d p(centre.x + ux(rng), centre.y + uy(rng), 0);
      switch (i % 4) {
        case 0: {
          OdDbLinePtr l = OdDbLine::createObject();
          l->setStartPoint(p);
          l->setEndPoint(p + OdGeVector3d(ux(rng) / 4, uy(rng) / 4, 0));
          add(l.get());
          break;
        }
        case 1: {
          OdDbCirclePtr c = OdDbCircle::createObject();
          c->setCenter(p);
          c->setRadius(std::fabs(ux(rng)) / 20 + unitsPerPixel);
          add(c.get());
          break;
        }
        case 2: {
          OdDbPolylinePtr pl = OdDbPolyline::createObject();
          pl->addVertexAt(0, OdGePoint2d(p.x, p.y), 0.4);
          pl->addVertexAt(1, OdGePoint2d(p.x + ux(rng) / 10, p.y + uy(rng) / 10));
          pl->setConstantWidth(20 * unitsPerPixel);
          add(pl.get());
          break;
        }
        default: {
          OdDbTextPtr t = OdDbText::createObject();
          t->setPosition(p);
          t->setHeight(12 * unitsPerPixel);
          t->setTextString(OD_T("Room 101"));
          add(t.get());
          break;
        }
      }
    }
  }

  static OdGiViewParams hostView() {
    const VqHostView v = vqHostGetView();
    OdGiViewParams p;
    p.centerX = v.centre.x;
    p.centerY = v.centre.y;
    p.unitsPerPixel = v.unitsPerPixel;
    p.widthPx = v.widthPx;
    p.heightPx = v.heightPx;
    p.viewDirection = v.direction;
    return p;
  }

  // Each entity's primitives in the frame of the walk's items, by entity.
  static std::map<OdDbStub*, std::vector<std::string>> frame(const std::vector<VqViewItem>& items,
                                                             const OdGiViewParams& view) {
    std::map<OdDbStub*, std::vector<std::string>> out;
    for (const VqViewItem& item : items) {
      OdDbObjectPtr obj = item.id.openObject();
      OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
      if (ent.isNull()) continue;
      OdGiRecorder rec(view);
      if (item.dot)
        vqHostDrawDot(rec, ent.get(), item.dotAt);
      else
        rec.draw(ent.get());
      std::vector<std::string>& lines = out[item.id.stub()];
      for (const OdGiRecord& r : rec.records()) lines.push_back(r.describe());
    }
    return out;
  }

  static bool meetsView(const OdDbEntity* ent, const OdGiViewParams& view) {
    OdGiExtentsCollector ext(view);
    ext.draw(ent);
    if (!ext.extents().isValidExtents()) return false;
    const OdGePoint3d a = view.pixelToWorld(0, 0),
                      b = view.pixelToWorld(view.widthPx, view.heightPx);
    const OdGePoint3d lo = ext.extents().minPoint(), hi = ext.extents().maxPoint();
    return lo.x <= std::max(a.x, b.x) && hi.x >= std::min(a.x, b.x) && lo.y <= std::max(a.y, b.y) &&
           hi.y >= std::min(a.y, b.y);
  }

  // Compares the culled frame with the whole one at the host's view; returns how many entities
  // the culled frame left out.
  size_t compareFrames(const std::string& where) {
    const OdGiViewParams view = hostView();
    VqViewWalkOptions all;
    all.cull = false;
    all.levelOfDetail = false;
    VqViewWalkOptions culled;
    culled.levelOfDetail = false;
    culled.marginPx = 0;  // what the index keeps must suffice on its own
    const std::vector<VqViewItem> everything =
        vqHostEntitiesInView(db.get(), db->getModelSpaceId(), view, all);
    const std::vector<VqViewItem> inView =
        vqHostEntitiesInView(db.get(), db->getModelSpaceId(), view, culled);
    // The culled walk keeps the space's order.
    std::vector<OdDbStub*> order;
    for (const VqViewItem& i : everything) order.push_back(i.id.stub());
    size_t at = 0;
    for (const VqViewItem& i : inView) {
      while (at < order.size() && order[at] != i.id.stub()) ++at;
      EXPECT_LT(at, order.size()) << where << ": out of order or not in the space";
    }
    const auto whole = frame(everything, view);
    const auto part = frame(inView, view);
    for (const VqViewItem& i : everything) {
      OdDbObjectPtr obj = i.id.openObject();
      OdDbEntityPtr ent = OdDbEntity::cast(obj.get());
      if (ent.isNull() || !meetsView(ent.get(), view)) continue;
      auto it = part.find(i.id.stub());
      if (it == part.end()) {
        ADD_FAILURE() << where << ": " << ent->isA()->name().toUtf8() << " #" << i.id.getHandle()
                      << " meets the view but was culled";
        continue;
      }
      EXPECT_EQ(it->second, whole.at(i.id.stub())) << where << ": #" << i.id.getHandle();
    }
    return everything.size() - inView.size();
  }

  std::vector<OdDbObjectId> notes;
};

TEST_F(CulledFrameTest, EqualsTheWholeFrameClippedToTheView) {
  const OdGePoint3d centre(2500, -1300, 0);
  fill(centre, 1.0);
  std::mt19937 rng(5);
  for (int round = 0; round < 2; ++round) {
    for (double upp : {0.4, 1.0, 2.5}) {
      for (double turn : {0.0, 37.0, 90.0, 200.0}) {
        VqHostView v = vqHostGetView();
        v.centre = centre;
        v.unitsPerPixel = upp;
        ASSERT_TRUE(vqHostSetView(v));
        const double a = turn * kPi / 180;
        vqHostSetUcs(db.get(), OdGePoint3d(30, 40, 0), OdGeVector3d(std::cos(a), std::sin(a), 0),
                     OdGeVector3d(-std::sin(a), std::cos(a), 0));
        const std::string where = "round " + std::to_string(round) + ", " + std::to_string(upp) +
                                  " units per pixel, UCS turned " + std::to_string(turn);
        const size_t left = compareFrames(where);
        if (upp < 1) {
          EXPECT_GT(left, 50u) << where << ": zoomed in, most is out of view";
        }
      }
    }
    // Every note changes, as a drag applies it: a move of the whole, or of its first grip (a
    // new shape); the next frames must follow.
    std::uniform_real_distribution<double> d(-300, 300);
    for (size_t k = 0; k < notes.size(); ++k) {
      OdDbEntityPtr ent = OdDbEntity::cast(notes[k].openObject(OdDb::kForWrite).get());
      const OdGeVector3d offset(d(rng), d(rng), 0);
      if (k % 2) {
        OdIntArray grip;
        grip.push_back(0);
        ent->moveGripPointsAt(grip, offset);
      } else {
        OdGeMatrix3d m;
        ent->transformBy(m.setToTranslation(offset));
      }
    }
    // At the same view and user system first: nothing but the changes can tell the index.
    compareFrames("round " + std::to_string(round) + ", right after the changes");
  }
}

// The crossing selection through the index selects what a test of every entity selects, with
// the notes' extents measured at the view in force.
TEST_F(CulledFrameTest, CrossingSelectionMatchesASearchOfEveryEntity) {
  const OdGePoint3d centre(-700, 900, 0);
  fill(centre, 1.0);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> at(-600, 600), size(1, 400);
  for (double upp : {0.5, 1.0, 3.0}) {
    VqHostView v = vqHostGetView();
    v.centre = centre;
    v.unitsPerPixel = upp;
    ASSERT_TRUE(vqHostSetView(v));
    for (double turn : {0.0, 30.0}) {
      const double a = turn * kPi / 180;
      vqHostSetUcs(db.get(), OdGePoint3d(5, 5, 0), OdGeVector3d(std::cos(a), std::sin(a), 0),
                   OdGeVector3d(-std::sin(a), std::cos(a), 0));
      const OdGeMatrix3d toUcs = vqHostUcs(db.get()).inverse();
      for (int q = 0; q < 20; ++q) {
        OdGePoint3d c1(centre.x + at(rng), centre.y + at(rng), 0);
        c1.transformBy(toUcs);
        const OdGePoint3d c2 = c1 + OdGeVector3d(size(rng), size(rng), 0);
        const vqhost_detail::WindowQuery query(c1, c2, vqHostUcs(db.get()),
                                               vqhost_detail::WindowQuery::kCrossing);
        std::vector<OdDbObjectId> expected;
        for (const OdDbObjectId& id : db->entityIds(db->getModelSpaceId())) {
          OdDbExtents ext;
          if (vqhost_detail::extentsCache().extents(id, ext) && query.accepts(ext))
            expected.push_back(id);
        }
        EXPECT_EQ(vqhost_detail::selectInWindow(db.get(), db->getModelSpaceId(), query), expected)
            << upp << " units per pixel, turn " << turn << ", window " << q;
      }
    }
  }
}

// Far below a pixel an entity is a dot of one pixel, one per pixel and look; zoomed in,
// everything is exact again.
TEST_F(CulledFrameTest, EntitiesFarBelowAPixelBecomeMergedDots) {
  for (int i = 0; i < 50; ++i) {
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(OdGePoint3d(0.001 * i, 0, 0));  // all within one pixel at 1 unit per pixel
    c->setRadius(0.01);
    c->setColorIndex(i < 25 ? 1 : 3);
    add(c.get());
  }
  OdDbLinePtr big = OdDbLine::createObject();
  big->setEndPoint(OdGePoint3d(100, 0, 0));
  add(big.get());
  const OdGiViewParams far = hostView();
  const std::vector<VqViewItem> items = vqHostEntitiesInView(db.get(), db->getModelSpaceId(), far);
  size_t dots = 0, exact = 0;
  for (const VqViewItem& i : items) (i.dot ? dots : exact) += 1;
  EXPECT_EQ(dots, 2u);  // one per colour
  EXPECT_EQ(exact, 1u);
  OdGiRecorder rec(far);
  for (const VqViewItem& i : items)
    if (i.dot) {
      OdDbEntityPtr e = OdDbEntity::cast(i.id.openObject().get());
      vqHostDrawDot(rec, e.get(), i.dotAt);
    }
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].kind, OdGiRecord::kPolygon);
  EXPECT_EQ(rec[0].traits.color, 1);
  EXPECT_EQ(rec[1].traits.color, 3);
  EXPECT_NEAR(rec[0].points[1].x - rec[0].points[0].x, far.unitsPerPixel, 1e-12);

  VqHostView v = vqHostGetView();
  v.unitsPerPixel = 0.001;  // a circle is 20 pixels across
  ASSERT_TRUE(vqHostSetView(v));
  for (const VqViewItem& i : vqHostEntitiesInView(db.get(), db->getModelSpaceId(), hostView()))
    EXPECT_FALSE(i.dot);
}

}  // namespace
