// The current drawing view: window size in pixels, the world point at its middle, the zoom
// in drawing units per pixel and the view direction. Pixels run right and down.
#include <cmath>

#include "DbSpatialIndex.h"
#include "HostState.h"

using namespace vqhost_detail;

namespace {

// The drawing window; its address is the window handle.
CView g_drawingView;
char g_drawingWindowTag;

bool validDirection(const OdGeVector3d& d) {
  return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && d.length() > 1e-12;
}

bool validZoom(double z) {
  return std::isfinite(z) && z > 0.0;
}

}  // namespace

HWND vqHostDrawingWindow() {
  return &g_drawingWindowTag;
}

VqHostView vqHostGetView() {
  return state().view;
}

bool vqHostSetView(const VqHostView& view) {
  if (view.widthPx < 1 || view.heightPx < 1 || !validZoom(view.unitsPerPixel) ||
      !validDirection(view.direction))
    return false;
  const OdGeVector3d before = state().view.direction;
  state().view = view;
  // What notes draw may depend on the direction they are seen from.
  if (before.x != view.direction.x || before.y != view.direction.y || before.z != view.direction.z)
    OdDbSpatialIndex::viewDependenciesChanged();
  return true;
}

bool vqHostSetViewSize(int widthPx, int heightPx) {
  if (widthPx < 1 || heightPx < 1) return false;
  state().view.widthPx = widthPx;
  state().view.heightPx = heightPx;
  return true;
}

void vqHostSetViewCentre(const OdGePoint3d& centre) {
  state().view.centre = centre;
}

bool vqHostSetZoom(double unitsPerPixel) {
  if (!validZoom(unitsPerPixel)) return false;
  state().view.unitsPerPixel = unitsPerPixel;
  return true;
}

namespace {

// The screen axes of a view direction, kept for the direction they were computed from: every
// pixel conversion needs them and the direction rarely changes, while normalising it and the
// axes again costs more than the conversion itself.
struct AxesOfDirection {
  bool valid = false;
  OdGeVector3d direction;
  OdGeVector3d xAxis, yAxis;
};
AxesOfDirection g_axes;

void computeAxes(const OdGeVector3d& direction, OdGeVector3d& xAxis, OdGeVector3d& yAxis) {
  const OdGeVector3d d = direction.normal();
  // Screen right is perpendicular to the world Z axis and the view direction; looking
  // straight down or up the Z axis, it is the world X axis (mirrored when looking up).
  OdGeVector3d x = OdGeVector3d::kZAxis.crossProduct(d);
  if (x.length() < 1e-9) x = d.z >= 0 ? OdGeVector3d::kXAxis : -OdGeVector3d::kXAxis;
  xAxis = x.normal();
  yAxis = d.crossProduct(xAxis).normal();
}

}  // namespace

void vqHostViewAxes(OdGeVector3d& xAxis, OdGeVector3d& yAxis) {
  // Keyed by the exact value of the direction, so any change of it (through the view, the
  // "viewdir" variable or a reset) computes the axes afresh.
  const OdGeVector3d& d = state().view.direction;
  if (!g_axes.valid || d.x != g_axes.direction.x || d.y != g_axes.direction.y ||
      d.z != g_axes.direction.z) {
    computeAxes(d, g_axes.xAxis, g_axes.yAxis);
    g_axes.direction = d;
    g_axes.valid = true;
  }
  xAxis = g_axes.xAxis;
  yAxis = g_axes.yAxis;
}

OdGePoint3d vqHostPixelToWorld(double px, double py) {
  const VqHostView& v = state().view;
  OdGeVector3d xAxis, yAxis;
  vqHostViewAxes(xAxis, yAxis);
  const double dx = (px - v.widthPx / 2.0) * v.unitsPerPixel;
  const double dy = (v.heightPx / 2.0 - py) * v.unitsPerPixel;
  return v.centre + xAxis * dx + yAxis * dy;
}

void vqHostWorldToPixel(const OdGePoint3d& world, double& px, double& py) {
  const VqHostView& v = state().view;
  OdGeVector3d xAxis, yAxis;
  vqHostViewAxes(xAxis, yAxis);
  const OdGeVector3d rel = world - v.centre;
  px = v.widthPx / 2.0 + rel.dotProduct(xAxis) / v.unitsPerPixel;
  py = v.heightPx / 2.0 - rel.dotProduct(yAxis) / v.unitsPerPixel;
}

int yxedCoordFromPixelToWorld(const CPoint& pixel, double world[3]) {
  if (!world) return RTREJ;
  const OdGePoint3d p = vqHostPixelToWorld(pixel.x, pixel.y);
  world[0] = p.x;
  world[1] = p.y;
  world[2] = p.z;
  return RTNORM;
}

unsigned long long yxedGetViewSerial() {
  // The view as it was when the serial was last asked for: any difference, whoever made it,
  // counts as a change, so no writer of the view has to remember to announce one.
  static VqHostView seen;
  static unsigned long long serial = 1;
  const VqHostView& v = state().view;
  if (v.widthPx != seen.widthPx || v.heightPx != seen.heightPx || v.centre.x != seen.centre.x ||
      v.centre.y != seen.centre.y || v.centre.z != seen.centre.z ||
      v.unitsPerPixel != seen.unitsPerPixel || v.direction.x != seen.direction.x ||
      v.direction.y != seen.direction.y || v.direction.z != seen.direction.z) {
    seen = v;
    ++serial;
  }
  return serial;
}

CView* yxedGetTarnDwgView() {
  // There is a drawing view only while a drawing is open.
  if (state().currentDocument.isNull()) return nullptr;
  g_drawingView.m_hWnd = vqHostDrawingWindow();
  return &g_drawingView;
}
