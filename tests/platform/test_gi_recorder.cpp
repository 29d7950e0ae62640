// Draw contexts: traits captured with every primitive, draw() as a viewer runs it, the
// viewport, and the platform's entity classes registered at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiRecorder.h"

namespace {

// Runs drawables against a recorder and checks the primitives and traits it stores, then checks
// the class descriptors of the platform entities. A recorder hands out world and viewport draw
// contexts that share one set of traits and one list of records; a primitive is stored with the
// traits in force at that moment. Calling worldDraw directly uses the caller's traits as they
// stand, while draw() also applies the entity's attributes, adds the viewport pass when needed and
// puts the traits back.
const double kPi = 3.14159265358979323846;

// A drawable that changes the traits between primitives, as notes do.
class TraitsChanger : public OdDbEntity {
 public:
  static OdSmartPtr<TraitsChanger> make() {
    // Attaching takes over the reference that the new object starts with; adding another would
    // keep the object alive for good.
    return OdSmartPtr<TraitsChanger>(new TraitsChanger, kOdRxObjAttach);
  }
  // Returned by subWorldDraw: true says that the world pass was enough, false asks for the
  // viewport pass too.
  bool worldOnly = true;

 protected:
  // Draws three primitives with trait changes in between. Nothing is reset, so the circle still
  // has colour 1 and marker 7 from the polygon besides its own line weight and flags.
  bool subWorldDraw(OdGiWorldDraw* pWd) const override {
    OdGiSubEntityTraits& t = pWd->subEntityTraits();
    const OdGePoint3d pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    pWd->geometry().polyline(3, pts);
    t.setColor(1);
    t.setFillType(kOdGiFillAlways);
    t.setSelectionMarker(7);
    pWd->geometry().polygon(3, pts);
    t.setLineWeight(OdDb::kLnWt050);
    t.setDrawFlags(0x20);
    pWd->geometry().circle({0, 0, 0}, 2.0, OdGeVector3d::kZAxis);
    return worldOnly;
  }
  void subViewportDraw(OdGiViewportDraw* pVd) const override {
    // The end point x = 5 occurs in no world primitive, so a test can recognise this record by it.
    const OdGePoint3d pts[2] = {{0, 0, 0}, {5, 5, 0}};
    pVd->geometry().polyline(2, pts);
  }
};

TEST(GiRecorder, TraitsAreCapturedWithEachPrimitive) {
  OdSmartPtr<TraitsChanger> e = TraitsChanger::make();
  OdGiRecorder rec;
  rec.traits().setColor(3);
  // A made-up address that serves as a value to compare; the test never dereferences it.
  rec.traits().setLayer(reinterpret_cast<OdDbStub*>(0x1234));
  e->worldDraw(rec.worldDraw());
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].kind, OdGiRecord::kPolyline);
  EXPECT_EQ(rec[0].traits.color, 3);
  // The polyline comes before any change by the entity, so it shows the recorder's starting values
  // for fill and marker, and the caller's colour 3.
  EXPECT_EQ(rec[0].traits.fillType, kOdGiFillNever);
  EXPECT_EQ(rec[0].traits.selectionMarker, -1);
  EXPECT_EQ(rec[1].kind, OdGiRecord::kPolygon);
  EXPECT_EQ(rec[1].traits.color, 1);
  EXPECT_EQ(rec[1].traits.fillType, kOdGiFillAlways);
  EXPECT_EQ(rec[1].traits.selectionMarker, 7);
  // The line weight is set after the polygon, so it must not show up here. A record that referred
  // to the live traits instead of copying them would fail.
  EXPECT_EQ(rec[1].traits.lineWeight, OdDb::kLnWtByLwDefault);
  EXPECT_EQ(rec[2].kind, OdGiRecord::kCircle);
  EXPECT_EQ(rec[2].traits.lineWeight, OdDb::kLnWt050);
  EXPECT_EQ(rec[2].traits.drawFlags, 0x20u);
  for (const OdGiRecord& r : rec.records()) {
    EXPECT_EQ(r.traits.layer, reinterpret_cast<OdDbStub*>(0x1234));
    EXPECT_FALSE(r.fromViewportDraw);
  }
  EXPECT_EQ(rec.ofKind(OdGiRecord::kCircle).size(), 1u);
  EXPECT_NE(rec.describe().find("polygon color=1 fill=1"), std::string::npos) << rec.describe();
}

TEST(GiRecorder, DrawRunsSetAttributesAndRestoresTraits) {
  OdSmartPtr<TraitsChanger> e = TraitsChanger::make();
  ASSERT_EQ(e->setColorIndex(6), eOk);
  OdGiRecorder rec;
  // Three colours tell the sources apart: 2 is the caller's, 6 the entity's and 1 the one set in
  // the middle of drawing.
  rec.traits().setColor(2);
  rec.traits().setFillType(kOdGiFillNever);
  const OdUInt32 flags = rec.draw(e.get());
  EXPECT_TRUE(flags & OdGiDrawable::kDrawableIsAnEntity);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].traits.color, 6);  // from the entity's setAttributes
  // The entity's attributes and its own drawing both changed the colour, and the drawing changed
  // the fill too; draw() has to undo all of it.
  EXPECT_EQ(rec.traits().color(), 2);
  EXPECT_EQ(rec.traits().fillType(), kOdGiFillNever);
}

TEST(GiRecorder, ViewportDrawRunsWhenWorldDrawIsNotEnough) {
  OdSmartPtr<TraitsChanger> e = TraitsChanger::make();
  e->worldOnly = false;
  OdGiRecorder rec;
  rec.draw(e.get());
  // Three world primitives and then one from the viewport pass, which is why last() is the
  // viewport polyline.
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_TRUE(rec.last().fromViewportDraw);
  EXPECT_EQ(rec.last().points[1].x, 5.0);
}

TEST(GiRecorder, ViewportKnowsScaleAndDirection) {
  OdGiViewParams v;
  v.unitsPerPixel = 0.25;
  v.centerX = 100;
  v.centerY = 50;
  v.widthPx = 400;
  v.heightPx = 200;
  OdGiRecorder rec(v);
  OdGiViewport& vp = rec.viewportDraw()->viewport();
  OdGePoint2d px;
  vp.getNumPixelsInUnitSquare(OdGePoint3d::kOrigin, px);
  // Pixels per unit is the inverse of units per pixel: 1 / 0.25 = 4.
  EXPECT_EQ(px.x, 4.0);
  EXPECT_EQ(vp.viewDir().z, 1.0);
  EXPECT_EQ(vp.getCameraTarget().x, 100.0);
  // Device coordinates: the top-left pixel is the view's top-left world corner.
  const OdGePoint3d dc[2] = {{0, 0, 0}, {400, 200, 0}};
  rec.viewportDraw()->geometry().polylineDc(2, dc);
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].points[0].x, 50.0);
  EXPECT_EQ(rec[0].points[0].y, 75.0);
  EXPECT_EQ(rec[0].points[1].x, 150.0);
  EXPECT_EQ(rec[0].points[1].y, 25.0);
  EXPECT_TRUE(rec[0].fromViewportDraw);
  // Half a pixel in world units: 0.5 * 0.25.
  EXPECT_DOUBLE_EQ(rec.worldDraw()->deviation(kOdGiMaxDevForCircle, OdGePoint3d::kOrigin), 0.125);
}

// All three calls use points of the unit circle. The two arcs have the same points in opposite
// order, so the direction of travel has to come out in the normal: +z for counterclockwise, -z for
// clockwise.
TEST(GiRecorder, ThreePointFormsBecomeCentreForms) {
  OdGiRecorder rec;
  rec.worldDraw()->geometry().circle({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  rec.worldDraw()->geometry().circularArc({1, 0, 0}, {0, 1, 0}, {-1, 0, 0});
  rec.worldDraw()->geometry().circularArc({-1, 0, 0}, {0, 1, 0}, {1, 0, 0});
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_NEAR(rec[0].radius, 1.0, 1e-12);
  EXPECT_NEAR(rec[0].center.x, 0.0, 1e-12);
  EXPECT_NEAR(rec[1].sweepAngle, kPi, 1e-12);
  EXPECT_NEAR(rec[1].normal.z, 1.0, 1e-12);
  EXPECT_NEAR(rec[2].normal.z, -1.0, 1e-12);  // clockwise seen from above
}

struct ClassCase {
  const char* name;
  // The descriptor is fetched when the test runs and not while the case list is being built.
  OdRxClass* (*desc)();
  const char* dxfName;
  const char* parent;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ClassCase& c, std::ostream* os) {
  *os << c.name;
}

class PlatformEntityClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PlatformEntityClass, IsRegisteredAndCreatable) {
  const ClassCase& c = GetParam();
  OdRxClass* cls = c.desc();
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->name(), OdString(OdString::fromUtf8(c.name)));
  EXPECT_EQ(cls->dxfName(), OdString(OdString::fromUtf8(c.dxfName)));
  // Stops here on null, since the next check dereferences the parent.
  ASSERT_NE(cls->myParent(), nullptr);
  EXPECT_EQ(cls->myParent()->name(), OdString(OdString::fromUtf8(c.parent)));
  EXPECT_TRUE(cls->isDerivedFrom(OdDbEntity::desc()));
  EXPECT_TRUE(cls->isDerivedFrom(OdGiDrawable::desc()));
  // Looking the class up by name must give the very same descriptor object, because class identity
  // is compared by pointer.
  EXPECT_EQ(odrxFindClass(OdString::fromUtf8(c.name)), cls);
  OdRxObjectPtr obj = cls->create();
  ASSERT_FALSE(obj.isNull());
  // A created object must report this class and not a parent's, which would happen if a class
  // lacked its own isA().
  EXPECT_EQ(obj->isA(), cls);
  EXPECT_FALSE(OdDbEntity::cast(obj.get()).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, PlatformEntityClass,
    ::testing::Values(ClassCase{"OdDbPolyline", &OdDbPolyline::desc, "LWPOLYLINE", "OdDbCurve"},
                      ClassCase{"OdDbHatch", &OdDbHatch::desc, "HATCH", "OdDbEntity"},
                      ClassCase{"OdDbText", &OdDbText::desc, "TEXT", "OdDbEntity"},
                      ClassCase{"OdDbArc", &OdDbArc::desc, "ARC", "OdDbCurve"},
                      ClassCase{"OdDbCircle", &OdDbCircle::desc, "CIRCLE", "OdDbCurve"},
                      ClassCase{"OdDbEllipse", &OdDbEllipse::desc, "ELLIPSE", "OdDbCurve"}),
    [](const ::testing::TestParamInfo<ClassCase>& i) { return std::string(i.param.name); });

// A plain TEST that runs once, outside the list of cases above.
TEST(PlatformEntityClass, PolylineIsAKindOfCurveNotOfHatch) {
  OdDbPolylinePtr pl = OdDbPolyline::createObject();
  EXPECT_TRUE(pl->isKindOf(OdDbCurve::desc()));
  EXPECT_FALSE(pl->isKindOf(OdDbHatch::desc()));
  // queryX returns a pointer with a reference already added, so the smart pointer attaches to it
  // and releases it at the end.
  OdRxObjectPtr viaQuery(pl->queryX(OdDbPolyline::desc()), kOdRxObjAttach);
  EXPECT_EQ(viaQuery.get(), static_cast<OdRxObject*>(pl.get()));
}

}  // namespace
