// Helpers of the rectangle and ellipse note tests: the two classes as named kinds, notes made
// from corners and an angle, a probe that reaches the frame operations the classes keep
// protected, and the outline a note draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DbPolyline.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiRecorder.h"
#include "VQNoteEllipse.h"
#include "VQNoteRect.h"
#include "note_fixture.h"

namespace boxtest {

const double kPi = 3.14159265358979323846;

// The rectangle and the ellipse share data, normalisation, grip moves and filing: such cases
// run on each.
using BoxKind = NoteKindOf<VQNoteRectPtr>;

inline const std::vector<BoxKind>& boxKinds() {
  static const std::vector<BoxKind> kinds = {
      {"Rect", [] { return VQNoteRectPtr(VQNoteRect::createObject()); }},
      {"Ellipse", [] { return VQNoteRectPtr(VQNoteEllipse::createObject()); }},
  };
  return kinds;
}

// A note of the kind with its angle set first and then its corners, as a markup command does.
inline VQNoteRectPtr makeBox(const BoxKind& kind, const OdGePoint3d& a, const OdGePoint3d& b,
                             double rotation = 0.0) {
  VQNoteRectPtr p = kind.make();
  p->SetRotation(rotation);
  p->SetPoint(a, b);
  p->SetID(L"box-1");
  return p;
}

inline OdGePoint3d startOf(VQNoteRect* p) {
  OdGePoint3d s, e;
  p->GetPoint(s, e);
  return s;
}

inline OdGePoint3d endOf(VQNoteRect* p) {
  OdGePoint3d s, e;
  p->GetPoint(s, e);
  return e;
}

// Reaches the protected frame operations of the rectangle (and, through the ellipse, its
// outline); made directly, not through the runtime class.
class RectProbe : public VQNoteRect {
 public:
  using VQNoteRect::CheckStartEnd;
  using VQNoteRect::CreateEntity;
  using VQNoteRect::GetCalData;
  // Stores the fields as given, without normalising them (as a file or a transformation may).
  void setFields(const OdGePoint3d& start, const OdGePoint3d& end, double angle) {
    startPoint = start;
    endPoint = end;
    rotation = angle;
  }
};

struct Frame {
  OdGePoint3d topLeft, bottomLeft, topRight, bottomRight;
  OdGeVector3d u, v;
};

// The frame data of a rectangle with these fields, stored as given (not normalised).
inline Frame frameOf(const OdGePoint3d& start, const OdGePoint3d& end, double rotation) {
  OdSmartPtr<RectProbe> p(new RectProbe, kOdRxObjAttach);
  p->setFields(start, end, rotation);
  Frame f;
  p->GetCalData(f.topLeft, f.bottomLeft, f.topRight, f.bottomRight, f.u, f.v);
  return f;
}

// The polyline an ellipse note builds as its outline (the caller's own entity).
inline OdDbPolylinePtr ellipseOutline(const VQNoteEllipse* pNote) {
  OdDbEntityPtr pEnt(pNote->CreateEntity(), kOdRxObjAttach);
  return OdDbPolylinePtr(OdDbPolyline::cast(pEnt.get()));
}

inline std::vector<OdGePoint3d> verticesOf(const OdDbPolyline* pLine) {
  std::vector<OdGePoint3d> out;
  for (unsigned i = 0; i < pLine->numVerts(); ++i) {
    OdGePoint3d p;
    pLine->getPointAt(i, p);
    out.push_back(p);
  }
  return out;
}

// What one draw of the note emitted.
inline void drawInto(const OdDbEntity* pEnt, OdGiRecorder& rec, bool* pResult = nullptr) {
  rec.clear();
  const bool result = pEnt->worldDraw(rec.worldDraw());
  if (pResult) *pResult = result;
}

}  // namespace boxtest
