// The leader note: the side decision, the frame on that side, drawing of the leader line, the
// framed and optionally filled text, transformation, the seven grip points and their moves,
// and the leader block of the DWG record.
#include "VQNoteLeader.h"

#include <cmath>

#include "DbPolyline.h"
#include "DbText.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint2d.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "ViewServices.h"
#include "yxHost.h"

VQNOTE_DEFINE_MEMBERS(VQNoteLeader, VQNoteText, 2)
VQNOTE_DEFINE_BLOCK(VQNoteLeader, VQNoteText)

namespace {

// Anchor and leader point closer than this in user x stand one straight above the other.
const double kSideTol = 0.0001;

// The texts of one drawing, destroyed when it ends, also when an allocation fails midway.
struct OwnedTexts {
  OdArray<OdDbText*> items;
  ~OwnedTexts() {
    for (unsigned i = 0; i < items.size(); ++i)
      if (items[i]) items[i]->release();
  }
};

// A vertex with the point's x and y only, no bulge, no width of its own.
void AddFlatVertex(OdDbPolyline* pLine, unsigned index, const OdGePoint3d& point) {
  pLine->addVertexAt(index, OdGePoint2d(point.x, point.y), 0.0, -1.0, -1.0, 0);
}

// A world point in the current user coordinate system, through the host; the point itself
// when the host leaves it unconverted.
OdGePoint3d HostUserPoint(const OdGePoint3d& world) {
  const double in[3] = {world.x, world.y, world.z};
  double out[3] = {world.x, world.y, world.z};
  yxdbWcs2Ucs(in, out, false);
  return OdGePoint3d(out[0], out[1], out[2]);
}

}  // namespace

// The leader block after its version byte. Reading it leaves the frame stale (the text level,
// read first, marks it so).
template <class Block, class Note>
void VQNoteLeader::FileBlock(Block& block, Note& note, int /*version*/) {
  block.point(note.leaderPoint);
}

VQNoteLeader::VQNoteLeader() : leaderPoint(OdGePoint3d::kOrigin), boundingInRight(true) {}

// --- accessors ---------------------------------------------------------------------------

void VQNoteLeader::SetLeaderPoint(const OdGePoint3d& point) {
  SetField(leaderPoint, point);
  boundingValid = false;
}

OdGePoint3d VQNoteLeader::GetLeaderPoint() const {
  return GetField(leaderPoint);
}

void VQNoteLeader::SetTextColorIndex(unsigned short colorIndex) {
  VQNoteBase::SetTextColorIndex(colorIndex);
}

// --- side and frame ----------------------------------------------------------------------

bool VQNoteLeader::IsTextInRight() const {
  const double d = HostUserPoint(textPosition).x - HostUserPoint(leaderPoint).x;
  // Straight above or below: a leader from below, or from the anchor itself, puts the text on
  // the right, one from above on the left.
  if (std::fabs(d) < kSideTol) return leaderPoint.y <= textPosition.y;
  return d >= -kSideTol;
}

void VQNoteLeader::CaculateBoundingPt() const {
  const bool right = IsTextInRight();
  if (IsBoundingCurrent() && right == boundingInRight) return;
  boundingValid = false;
  VQNoteText::CaculateBoundingPt();
  boundingInRight = right;
  if (right) return;
  // Over to the left of the anchor by the frame's width; textOffset stays as laid out, and the
  // drawing moves the lines after the frame.
  const OdGeVector3d toLeft = boundingPoints[kTL] - boundingPoints[kTR];
  for (OdGePoint3d& p : boundingPoints) p += toLeft;
}

// --- drawing, transformation -------------------------------------------------------------

bool VQNoteLeader::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return false;
  // The side of the text and the lines' Z axis come from the UCS.
  return DrawKept(pWd, kDrawDependsOnUcs,
                  [this](OdGiWorldDraw* pDraw) { return DrawLeader(pDraw); });
}

bool VQNoteLeader::DrawLeader(OdGiWorldDraw* pWd) const {
  // The side is decided here once; the frame has just been laid out for it.
  CaculateBoundingPt();
  const bool right = boundingInRight;
  const double t = GetTextSize();
  const double width = GetPolylineWidth();

  OdDbPolylinePtr pLeader = OdDbPolyline::createObject();
  pLeader->setConstantWidth(width);
  OwnedTexts texts{CreateText()};
  const OdDbPolylinePtr pFrame(CreateBoundingRect(), kOdRxObjAttach);

  OdGeVector3d baseline = OdGeVector3d::kXAxis;
  baseline.rotateBy(rotation, OdGeVector3d::kZAxis);
  // The landing runs one text height from the anchor on the side away from the text; on the
  // left the lines follow the frame over.
  OdGePoint3d landingEnd;
  if (right) {
    landingEnd = textPosition - baseline * t;
  } else {
    const OdGeMatrix3d toLeft =
        OdGeMatrix3d::translation(boundingPoints[kTL] - boundingPoints[kTR]);
    for (unsigned i = 0; i < texts.items.size(); ++i) texts.items[i]->transformBy(toLeft);
    landingEnd = textPosition + baseline * t;
  }
  AddFlatVertex(pLeader.get(), 0, leaderPoint);
  AddFlatVertex(pLeader.get(), 1, landingEnd);
  AddFlatVertex(pLeader.get(), 2, textPosition);

  // Leader line, fill, frame outline, text: the lines and the frame in the traits the note
  // was given (its own colour), the text in the text colour.
  pLeader->worldDraw(pWd);
  // A frame without width or height (a text of empty lines) is drawn all the same, as the
  // stroke or point it is.
  if (!pFrame.isNull()) {
    if (IsDrawBackgroud()) DrawHatch(pWd, pFrame.get());
    pFrame->setConstantWidth(width);
    pFrame->worldDraw(pWd);
  }
  if (!texts.items.empty()) {
    OdGiSubEntityTraits& traits = pWd->subEntityTraits();
    const OdUInt16 callerColor = traits.color();
    const OdDb::LineWeight callerWeight = traits.lineWeight();
    traits.setColor(GetTextColorIndex());
    traits.setLineWeight(OdDb::kLnWt000);
    for (unsigned i = 0; i < texts.items.size(); ++i) texts.items[i]->worldDraw(pWd);
    traits.setColor(callerColor);
    traits.setLineWeight(callerWeight);
  }
  return false;
}

OdResult VQNoteLeader::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled(true, true);
  leaderPoint.transformBy(xform);
  // The anchor, the rotation and the stale frame as for the text note.
  return VQNoteText::subTransformBy(xform);
}

// --- grips -------------------------------------------------------------------------------

OdResult VQNoteLeader::subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize,
                                        int gripSize, const OdGeVector3d& curViewDir,
                                        int bitFlags) const {
  return OdDbEntity::subGetGripPoints(grips, curViewUnitSize, gripSize, curViewDir, bitFlags);
}

OdResult VQNoteLeader::subMoveGripPointsAt(const OdDbVoidPtrArray& grips,
                                           const OdGeVector3d& offset, int bitFlags) {
  return OdDbEntity::subMoveGripPointsAt(grips, offset, bitFlags);
}

OdResult VQNoteLeader::subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& /*osnapModes*/,
                                        OdIntArray& /*geomIds*/) const {
  assertReadEnabled();
  CaculateBoundingPt();
  const OdGePoint3d& bl = boundingPoints[kBL];
  const OdGePoint3d& tr = boundingPoints[kTR];
  // The landing grip lies along the user X axis (the drawn landing follows the rotation; the
  // two agree for a note made with the default rotation).
  const OdGeVector3d landing = UcsToWcs(OdGeVector3d::kXAxis) * GetTextSize();
  gripPoints.append(leaderPoint);
  gripPoints.append(bl + (tr - bl) * 0.5);
  gripPoints.append(boundingPoints[kTL]);
  gripPoints.append(bl);
  gripPoints.append(boundingPoints[kBR]);
  gripPoints.append(tr);
  gripPoints.append(IsTextInRight() ? textPosition - landing : textPosition + landing);
  return eOk;
}

OdResult VQNoteLeader::subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
  assertWriteEnabled(true, true);
  CaculateBoundingPt();
  // Every index of this call works with the corners as they are now.
  const OdGePoint3d bl = boundingPoints[kBL];
  const OdGePoint3d br = boundingPoints[kBR];
  const OdGePoint3d tr = boundingPoints[kTR];
  const OdGePoint3d tl = boundingPoints[kTL];
  // The corner drags split the offset along and across the baseline about the world Z axis,
  // the axis the frame is turned about; the anchor never moves along the baseline, so the
  // frame keeps its side on the landing and grows away from the leader.
  const OdGeVector3d& axis = OdGeVector3d::kZAxis;

  for (unsigned i = 0; i < indices.size(); ++i) {
    switch (indices[i]) {
      case kLeaderGripPoint:
        leaderPoint += offset;
        break;
      case kLeaderGripCentre:
        textPosition += offset;
        break;
      case kLeaderGripLanding:
        leaderPoint += offset;
        textPosition += offset;
        break;
      case kLeaderGripTopLeft:
        ResizeByCorner(tl, tr, bl, offset, axis, false);
        break;
      case kLeaderGripBottomLeft:
        ResizeByCorner(bl, br, tl, offset, axis, false);
        break;
      case kLeaderGripBottomRight:
        ResizeByCorner(br, bl, tr, offset, axis, false);
        break;
      case kLeaderGripTopRight:
        ResizeByCorner(tr, tl, br, offset, axis, false);
        break;
      default:
        break;
    }
  }
  boundingValid = false;
  return eOk;
}
