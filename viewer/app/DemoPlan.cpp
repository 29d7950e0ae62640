// The demo plan's polylines.
#include "DemoPlan.h"

#include <initializer_list>

#include "DbPolyline.h"
#include "Ge/GePoint2d.h"

namespace {

// Walls in the foreground colour (7): black on a light background, white on a dark one.
enum : OdUInt16 { kWallColor = 7, kOpeningColor = 8, kFurnitureColor = 252 };

// A quarter turn as a polyline bulge: tan(90 degrees / 4).
const double kQuarterBulge = 0.41421356237309503;

struct Vertex {
  double x, y, bulge;
};

void addPolyline(OdDbDatabase* pDb, std::initializer_list<Vertex> vertices, bool closed,
                 double width, OdUInt16 color) {
  OdDbPolylinePtr pLine = OdDbPolyline::createObject();
  unsigned i = 0;
  for (const Vertex& v : vertices) pLine->addVertexAt(i++, OdGePoint2d(v.x, v.y), v.bulge);
  pLine->setClosed(closed);
  if (width > 0) pLine->setConstantWidth(width);
  pLine->setColorIndex(color);
  pLine->setLayer(OD_T("0"));
  pDb->addEntity(pLine.get(), pDb->getModelSpaceId());
}

}  // namespace

VqDemoPlan addDemoPlan(OdDbDatabase* pDb) {
  VqDemoPlan plan;
  plan.outerMin = OdGePoint3d(0, 0, 0);
  plan.outerMax = OdGePoint3d(1000, 600, 0);
  plan.partitionBottom = OdGePoint3d(620, 0, 0);
  plan.partitionTop = OdGePoint3d(620, 600, 0);
  plan.doorHinge = OdGePoint3d(620, 180, 0);
  plan.doorStrike = OdGePoint3d(620, 270, 0);
  plan.windowStart = OdGePoint3d(150, 600, 0);
  plan.windowEnd = OdGePoint3d(450, 600, 0);
  plan.livingCentre = OdGePoint3d(310, 300, 0);
  plan.bedroomCentre = OdGePoint3d(810, 300, 0);

  // Outer walls, open for the window.
  addPolyline(pDb,
              {{150, 600, 0}, {0, 600, 0}, {0, 0, 0}, {1000, 0, 0}, {1000, 600, 0}, {450, 600, 0}},
              false, 12, kWallColor);
  // The partition, open for the door.
  addPolyline(pDb, {{620, 0, 0}, {620, 180, 0}}, false, 8, kWallColor);
  addPolyline(pDb, {{620, 270, 0}, {620, 600, 0}}, false, 8, kWallColor);
  // The door leaf, open into the bedroom, and its swing.
  addPolyline(pDb, {{620, 180, 0}, {710, 180, kQuarterBulge}, {620, 270, 0}}, false, 0,
              kOpeningColor);
  // The window in the top wall: its frame and the glass.
  addPolyline(pDb, {{150, 594, 0}, {450, 594, 0}, {450, 606, 0}, {150, 606, 0}}, true, 0,
              kOpeningColor);
  addPolyline(pDb, {{150, 600, 0}, {450, 600, 0}}, false, 0, kOpeningColor);
  // A table in the living room and a bed in the bedroom.
  addPolyline(pDb, {{220, 240, 0}, {400, 240, 0}, {400, 340, 0}, {220, 340, 0}}, true, 0,
              kFurnitureColor);
  addPolyline(pDb, {{800, 400, 0}, {980, 400, 0}, {980, 580, 0}, {800, 580, 0}}, true, 0,
              kFurnitureColor);
  return plan;
}
