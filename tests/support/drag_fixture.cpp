// The shared drag helpers and message spy.
#include "drag_fixture.h"

#include <cmath>

// Rounds to the nearest pixel instead of truncating: 399.6 gives 400, where a plain cast would
// give 399 and could miss a grip.
CPoint pixelOf(const OdGePoint3d& world) {
  double px, py;
  vqHostWorldToPixel(world, px, py);
  return CPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
}

void selectOnly(GripEngine& engine, const OdDbObjectId& id) {
  OdArray<OdDbObjectId> ids;
  ids.push_back(id);
  engine.select(ids);
}

namespace {

MSG pump(UINT message, const CPoint& at) {
  MSG msg = vqHostMouseMessage(message, at.x, at.y);
  // Pumps the same local object that is returned, which is how a filter's change to the message
  // reaches the test.
  vqHostPumpMessage(msg);
  return msg;
}

}  // namespace

MSG pressAt(const CPoint& at) {
  return pump(WM_LBUTTONDOWN, at);
}

MSG moveTo(const CPoint& at) {
  return pump(WM_MOUSEMOVE, at);
}

MSG releaseAt(const CPoint& at) {
  return pump(WM_LBUTTONUP, at);
}

MessageSpy::MessageSpy() {
  // The handler keeps a pointer to this spy, so the destructor has to remove it, and the spy must
  // stay at one address.
  handler_ = vqHostAddMessageHandler([this](const MSG& msg) { seen_.push_back(msg); });
}

MessageSpy::~MessageSpy() {
  vqHostRemoveMessageHandler(handler_);
}

bool MessageSpy::saw(UINT message) const {
  for (const MSG& m : seen_)
    if (m.message == message) return true;
  return false;
}

bool MessageSpy::saw(UINT message, WPARAM wParam) const {
  for (const MSG& m : seen_)
    if (m.message == message && m.wParam == wParam) return true;
  return false;
}
