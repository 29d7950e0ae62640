// What every picture of a view shares (see ViewDecor.h).
#include "ViewDecor.h"

#include "DbEntity.h"
#include "Ge/GeMatrix3d.h"
#include "Gi/GiBaseContext.h"
#include "VqHost.h"

namespace {
// Decides whether an entity's layer lets it show, and draws the coordinate system icon through
// whatever context it is given. The icon's lengths are pixel counts times the view's
// unitsPerPixel, which keeps its size on screen the same at any zoom.
const OdUInt16 kUcsIconColor = 250;
}

OdDbLayerTableRecordPtr vqOpenLayer(OdDbStub* pLayer) {
  if (!pLayer) return OdDbLayerTableRecordPtr();
  OdDbObjectPtr obj = OdDbObjectId(pLayer).openObject(OdDb::kForRead);
  return obj.isNull() ? OdDbLayerTableRecordPtr() : OdDbLayerTableRecord::cast(obj.get());
}

bool vqLayerShown(const OdDbEntity* pEnt) {
  OdDbLayerTableRecordPtr pLayer = vqOpenLayer(pEnt->layerId());
  // An entity whose layer cannot be opened counts as shown, so it does not vanish from the
  // picture.
  return pLayer.isNull() || (!pLayer->isOff() && !pLayer->isFrozen());
}

void vqDrawUcsIcon(OdGiBaseContext& ctx, OdDbDatabase* pDb) {
  const OdGiViewParams& v = ctx.view();
  const double u = v.unitsPerPixel;
  const OdGePoint3d origin = v.pixelToWorld(44, v.heightPx - 36);
  const OdGeMatrix3d ucs = vqHostUcs(pDb);
  OdGeVector3d x = OdGeVector3d::kXAxis, y = OdGeVector3d::kYAxis;
  x.transformBy(ucs);
  y.transformBy(ucs);
  // Flattened to the plan. An axis that points straight along Z has no length left, cannot be
  // normalized, and means no icon at all.
  x.z = y.z = 0;
  if (x.isZeroLength() || y.isZeroLength()) return;
  x.normalize();
  y.normalize();
  // At 0.5 units per pixel the axis is 21 units long and its head 3.5.
  const double len = 42 * u, head = 7 * u;
  ctx.traits().setColor(kUcsIconColor);
  ctx.traits().setFillType(kOdGiFillAlways);
  for (const OdGeVector3d& axis : {x, y}) {
    // The axis turned a quarter left: (1, 0) gives (0, 1).
    const OdGeVector3d side(-axis.y, axis.x, 0);
    const OdGePoint3d tip = origin + axis * len;
    const OdGePoint3d shaft[2] = {origin, tip - axis * head};
    ctx.polyline(2, shaft);
    const OdGePoint3d arrow[3] = {tip, tip - axis * head + side * (head / 2.5),
                                  tip - axis * head - side * (head / 2.5)};
    ctx.polygon(3, arrow);
  }
  const double h = 11 * u;
  // Five pixels past the tip, then back half the text height to centre the letter on the axis.
  const OdGePoint3d xLabel = origin + x * (len + 5 * u) - y * (h / 2);
  const OdGePoint3d yLabel = origin + y * (len + 5 * u) - x * (h / 3);
  ctx.text(xLabel, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, h, 1.0, 0.0, OD_T("X"));
  ctx.text(yLabel, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, h, 1.0, 0.0, OD_T("Y"));
  if (ucs.isEqualTo(OdGeMatrix3d()))
    ctx.text(origin + OdGeVector3d(6 * u, 6 * u, 0), OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, h,
             1.0, 0.0, OD_T("W"));
}
