// The temporary entities that notes build and draw, under a heap that fails one allocation,
// walked over every allocation of building one, drawing it and asking for its extents: each
// failure comes out as std::bad_alloc or OdError(eOutOfMemory) and leaves no block behind.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "DbArc.h"
#include "DbCircle.h"
#include "DbEllipse.h"
#include "DbHatch.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Gi/GiRecorder.h"
#include "alloc_failure.h"

namespace {

// One parameter of the suite. The build function makes a new entity on each call, so the same
// recipe serves the undisturbed reference run and each run with a failing allocation.
struct TemporaryCase {
  const char* name;
  std::function<OdDbEntityPtr()> build;
};

void PrintTo(const TemporaryCase& c, std::ostream* os) {
  *os << c.name;
}

// Twelve vertices zigzag between y = 0 and y = 4, and i = 0, 3, 6 and 9 get a bulge of 0.5, so
// straight and curved segments, both tapering from width 0.2 to 0.4, are built and drawn.
OdDbEntityPtr widePolyline() {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  for (unsigned i = 0; i < 12; ++i)
    p->addVertexAt(i, OdGePoint2d(i * 3.0, (i % 2) * 4.0), i % 3 ? 0.0 : 0.5, 0.2, 0.4);
  p->setClosed(true);
  return p;
}

OdDbEntityPtr constantWidthPolyline() {
  OdDbPolylinePtr p = OdDbPolyline::createObject();
  p->setConstantWidth(1.5);
  p->addVertexAt(0, OdGePoint2d(0, 0));
  p->addVertexAt(1, OdGePoint2d(10, 5));
  return p;
}

OdDbEntityPtr hatchWithAHole() {
  OdDbHatchPtr h = OdDbHatch::createObject();
  h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
  OdGePoint2dArray outer, inner;
  for (const OdGePoint2d& v :
       {OdGePoint2d(0, 0), OdGePoint2d(20, 0), OdGePoint2d(20, 20), OdGePoint2d(0, 20)})
    outer.push_back(v);
  for (const OdGePoint2d& v : {OdGePoint2d(5, 5), OdGePoint2d(15, 5), OdGePoint2d(15, 15)})
    inner.push_back(v);
  h->appendLoop(OdDbHatch::kPolyline, outer, OdGeDoubleArray());
  // One bulge for three vertices, where the outer loop passes none at all: the two loops hand over
  // bulge arrays of different lengths.
  OdGeDoubleArray bulges;
  bulges.push_back(0.3);
  h->appendLoop(OdDbHatch::kPolyline, inner, bulges);
  return h;
}

OdDbEntityPtr text() {
  OdDbTextPtr t = OdDbText::createObject();
  t->setPosition(OdGePoint3d(1, 2, 0));
  t->setHeight(2.5);
  t->setRotation(0.3);
  t->setTextString(L"Note text \u00e9\u4e2d");
  return t;
}

OdDbEntityPtr arc() {
  OdDbArcPtr a = OdDbArc::createObject();
  a->setCenter(OdGePoint3d(3, 4, 0));
  a->setRadius(5);
  a->setStartAngle(0.2);
  a->setEndAngle(2.5);
  return a;
}

OdDbEntityPtr circle() {
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(OdGePoint3d(-2, 1, 0));
  c->setRadius(7);
  return c;
}

OdDbEntityPtr ellipse() {
  OdDbEllipsePtr e = OdDbEllipse::createObject();
  e->set(OdGePoint3d(0, 0, 0), OdGeVector3d::kZAxis, OdGeVector3d(8, 3, 0), 0.4);
  return e;
}

const TemporaryCase kCases[] = {
    {"WidePolyline", widePolyline},
    {"ConstantWidthPolyline", constantWidthPolyline},
    {"HatchWithAHole", hatchWithAHole},
    {"Text", text},
    {"Arc", arc},
    {"Circle", circle},
    {"Ellipse", ellipse},
};

class TemporaryUnderHeapFailure : public ::testing::TestWithParam<TemporaryCase> {
 protected:
  // Runs even when an assertion ended the test early, so an armed failure cannot hit the next
  // test.
  void TearDown() override { odrxFailNthAllocation(0); }
};

INSTANTIATE_TEST_SUITE_P(Entities, TemporaryUnderHeapFailure, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TemporaryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(TemporaryUnderHeapFailure, BuildDrawAndExtents) {
  // The reference drawing is made with the switch off, and its objects are gone at the end of the
  // block, before the walk counts blocks.
  std::string clean;
  {
    OdDbEntityPtr pEnt = GetParam().build();
    OdGiRecorder rec;
    ASSERT_TRUE(pEnt->worldDraw(rec.worldDraw()));
    ASSERT_FALSE(rec.empty());
    clean = rec.describe();
  }
  const long walked = walkAllocations([&](long n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const long before = odrxLiveBlockCount();
    std::string drawn;
    // Building, drawing and asking for extents all happen inside the callable, so its locals are
    // destroyed by return or by unwinding before the live blocks are compared with the earlier
    // count.
    const AllocFailureRun run = runWithFailingAllocation(n, [&] {
      OdDbEntityPtr pEnt = GetParam().build();
      OdGiRecorder rec;
      pEnt->worldDraw(rec.worldDraw());
      OdDbExtents extents;
      pEnt->getGeomExtents(extents);
      // Last step on purpose: the text is set only by a run that got through everything.
      drawn = rec.describe();
    });
    // When the failure fired it must have surfaced as an out-of-memory exception; a run that
    // swallowed it would pass for a good drawing. When it did not fire, the run must match the
    // reference.
    if (run.fired) {
      EXPECT_TRUE(run.threw && run.outOfMemory) << (run.threw ? run.what : "no failure reported");
    } else {
      EXPECT_EQ(drawn, clean);
    }
    EXPECT_EQ(odrxLiveBlockCount(), before);
    return run.fired;
  });
  // A walk in which no allocation ever failed would meet every check above without testing
  // anything.
  EXPECT_GT(walked, 0);
}

}  // namespace
