// The text note: data and filing, the line layout and its cached frame, drawing, transformation
// and the six grips.
#include "VQNoteText.h"

#include <cmath>

#include "DbExtents.h"
#include "DbFiler.h"
#include "DbPolyline.h"
#include "DbText.h"
#include "Ge/GeContext.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePlane.h"
#include "Ge/GePoint2d.h"
#include "Ge/GeTol.h"
#include "Gi/GiWorldDraw.h"
#include "NoteFiling.h"
#include "NoteGripData.h"
#include "NoteLimits.h"
#include "NoteMsgFilter.h"
#include "ViewServices.h"

VQNOTE_DEFINE_MEMBERS(VQNoteText, VQNoteBase, 2)
VQNOTE_DEFINE_BLOCK(VQNoteText, VQNoteBase)

namespace {

const double kHalfPi = 1.57079632679489661923;
// Distance between the baselines of two lines, in text heights.
const double kLineSpacing = 1.2;
// Frames whose bottom-left and top-right corners are this close have no size.
const OdGeTol kFrameTol(0.0001, 0.0001);
// Tolerance of the inward-drag test of a corner resize.
const OdGeTol kResizeTol(0.001, 0.001);

const OdChar kLineSeparator[] = {13, 10, 0};

// The texts of a layout, destroyed when the operation that made them ends, or when it fails
// before it can hand them over (a failing allocation): keep() hands them over.
struct TextsGuard {
  OdArray<OdDbText*>& texts;
  bool kept = false;
  void keep() { kept = true; }
  ~TextsGuard() {
    if (kept) return;
    for (unsigned i = 0; i < texts.size(); ++i)
      if (texts[i]) texts[i]->release();
    texts.clear();
  }
};

}  // namespace

// The text block after its version byte, in file order. Whatever a record holds, the note
// read from it lays its frame out anew.
template <class Block, class Note>
void VQNoteText::FileBlock(Block& block, Note& note, int /*version*/) {
  if constexpr (Block::kReading) note.boundingValid = false;
  block.point(note.textPosition);
  block.string(note.text);
  block.real(note.rotation);
}

VQNoteText::VQNoteText()
    : textPosition(OdGePoint3d::kOrigin),
      rotation(UcsToWcs(0.0)),
      textOffset(OdGeVector3d::kIdentity),
      boundingValid(false),
      boundingTextSize(0.0) {
  for (OdGePoint3d& p : boundingPoints) p = OdGePoint3d::kOrigin;
}

// --- accessors ---------------------------------------------------------------------------

void VQNoteText::SetText(const OdString& newText) {
  SetField(text, newText);
  boundingValid = false;
}

OdString VQNoteText::GetText() const {
  return GetField(text);
}

void VQNoteText::SetTextPosition(const OdGePoint3d& position) {
  SetField(textPosition, position);
  boundingValid = false;
}

OdGePoint3d VQNoteText::GetTextPosition() const {
  return GetField(textPosition);
}

void VQNoteText::SetRotation(double angle) {
  SetField(rotation, angle);
  boundingValid = false;
}

double VQNoteText::GetRotation() const {
  return GetField(rotation);
}

void VQNoteText::SetTextColorIndex(unsigned short colorIndex) {
  assertWriteEnabled(true, true);
  textColorIndex = colorIndex;
  // The entity's colour follows the text colour.
  setColorIndex(colorIndex, true);
}

// --- layout ------------------------------------------------------------------------------

OdArray<OdString> VQNoteText::SplitLines(const OdString& source) {
  // Each search goes on from the end of the last separator, so a text of many lines is split
  // in one pass instead of copying what remains after every line.
  OdArray<OdString> lines;
  lines.setGrowLength(-100);  // doubling, so that many lines are not copied over and over
  int start = 0;
  for (int p = source.find(kLineSeparator, start); p >= 0; p = source.find(kLineSeparator, start)) {
    lines.append(source.mid(start, p - start));
    start = p + 2;
  }
  if (start < source.getLength()) lines.append(source.mid(start));
  return lines;
}

void VQNoteText::ReleaseTexts(OdArray<OdDbText*>& texts) {
  TextsGuard guard{texts};
}

OdArray<OdDbText*> VQNoteText::CreateOrignText(double angle) const {
  const OdArray<OdString> lines = SplitLines(text);
  const int n = static_cast<int>(lines.size());
  OdGeVector3d up = OdGeVector3d::kXAxis;
  up.rotateBy(angle + kHalfPi, UcsToWcs(OdGeVector3d::kZAxis));

  OdArray<OdDbText*> texts;
  TextsGuard guard{texts};
  texts.reserve(static_cast<unsigned>(n));
  // Last line first: it stands at the anchor, each earlier one a line spacing higher.
  for (int i = n - 1; i >= 0; --i) {
    OdDbTextPtr pText = OdDbText::createObject();
    if (!textStyle.isNull()) pText->setTextStyle(textStyle);
    const int k = n - 1 - i;
    pText->setPosition(textPosition + up * (textSize * kLineSpacing * k));
    pText->setTextString(lines[static_cast<unsigned>(i)]);
    pText->setHeight(textSize);
    pText->setRotation(angle);
    texts.append(pText.get());
    pText.detach();  // the array holds it now
  }
  guard.keep();
  return texts;
}

bool VQNoteText::IsBoundingCurrent() const {
  return boundingValid && boundingTextSize == textSize && boundingTextStyle == textStyle;
}

void VQNoteText::CaculateBoundingPt() const {
  if (IsBoundingCurrent()) return;
  boundingTextSize = textSize;
  boundingTextStyle = textStyle;

  OdArray<OdDbText*> texts = CreateOrignText(0.0);
  OdDbExtents box;
  {
    TextsGuard guard{texts};
    for (unsigned i = 0; i < texts.size(); ++i) {
      OdDbExtents lineBox;
      if (texts[i]->getGeomExtents(lineBox) == eOk) box.addExt(lineBox);
    }
  }
  // No lines, or none with extents: the frame shrinks to the anchor (an empty box would put
  // its corners at 1e20).
  if (!box.isValidExtents()) {
    for (OdGePoint3d& p : boundingPoints) p = textPosition;
    boundingValid = true;
    return;
  }

  const OdGePoint3d& lo = box.minPoint();
  const OdGePoint3d& hi = box.maxPoint();
  const OdGePoint3d leftMiddle(lo.x, (lo.y + hi.y) * 0.5, lo.z);
  textOffset = textPosition - leftMiddle;
  const OdGeMatrix3d turn = OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis, textPosition);
  const OdGePoint3d corners[4] = {OdGePoint3d(lo.x, lo.y, 0), OdGePoint3d(hi.x, lo.y, 0),
                                  OdGePoint3d(hi.x, hi.y, 0), OdGePoint3d(lo.x, hi.y, 0)};
  for (int i = 0; i < 4; ++i) boundingPoints[i] = turn * (corners[i] + textOffset);
  boundingValid = true;
}

OdArray<OdDbText*> VQNoteText::CreateText() const {
  CaculateBoundingPt();
  OdArray<OdDbText*> texts = CreateOrignText(0.0);
  TextsGuard guard{texts};
  const OdGeMatrix3d shift = OdGeMatrix3d::translation(textOffset);
  // Turned about the world Z axis, as the frame is: about a user Z axis that is not the
  // world's (a flipped or tilted system) the lines would turn the other way or out of the
  // plane and leave the frame they were measured for.
  const OdGeMatrix3d turn = OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis, textPosition);
  // The shift, then the turn, as one transformation of each text.
  const OdGeMatrix3d place = turn * shift;
  for (unsigned i = 0; i < texts.size(); ++i) texts[i]->transformBy(place);
  guard.keep();
  return texts;
}

OdDbPolyline* VQNoteText::CreateBoundingRect() const {
  CaculateBoundingPt();
  if (boundingPoints[kBL].isEqualTo(boundingPoints[kTR], kFrameTol)) return 0;
  OdDbPolylinePtr pFrame = OdDbPolyline::createObject();
  for (unsigned i = 0; i < 4; ++i) {
    const OdGePoint3d& p = boundingPoints[i];
    pFrame->addVertexAt(i, OdGePoint2d(p.x, p.y), 0.0, -1.0, -1.0, 0);
  }
  pFrame->setClosed(true);
  return pFrame.detach();  // the caller owns it
}

// --- drawing, extents, transformation ----------------------------------------------------

bool VQNoteText::subWorldDraw(OdGiWorldDraw* pWd) const {
  assertReadEnabled();
  if (!pWd) return false;
  // The lines stand on the UCS's Z axis (CreateOrignText).
  return DrawKept(pWd, kDrawDependsOnUcs,
                  [this](OdGiWorldDraw* pDraw) { return DrawTextNote(pDraw); });
}

bool VQNoteText::DrawTextNote(OdGiWorldDraw* pWd) const {
  if (IsDrawBackgroud()) {
    const OdDbPolylinePtr pFrame(CreateBoundingRect(), kOdRxObjAttach);
    DrawHatch(pWd, pFrame.get());  // a text without a frame fills nothing
  }

  OdArray<OdDbText*> texts = CreateText();
  TextsGuard guard{texts};
  OdGiSubEntityTraits& traits = pWd->subEntityTraits();
  // The texts draw in the text colour and the default line weight; the caller's traits come
  // back afterwards.
  const OdUInt16 callerColor = traits.color();
  const OdDb::LineWeight callerWeight = traits.lineWeight();
  traits.setColor(GetTextColorIndex());
  traits.setLineWeight(OdDb::kLnWt000);
  for (unsigned i = 0; i < texts.size(); ++i) texts[i]->worldDraw(pWd);
  traits.setColor(callerColor);
  traits.setLineWeight(callerWeight);
  return false;
}

OdResult VQNoteText::subGetGeomExtents(OdDbExtents& /*extents*/) const {
  return eOk;
}

OdResult VQNoteText::subTransformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled(true, true);
  textPosition.transformBy(xform);
  // The new rotation is the angle of the transformed baseline direction; the height stays.
  OdGeVector3d baseline = OdGeVector3d::kXAxis;
  baseline.rotateBy(rotation, OdGeVector3d::kZAxis);
  baseline.transformBy(xform);
  rotation = baseline.angleOnPlane(OdGePlane::kXYPlane);
  boundingValid = false;
  return eOk;
}

// --- grips -------------------------------------------------------------------------------

OdResult VQNoteText::subGetGripPoints(OdDbGripDataPtrArray& grips, double /*curViewUnitSize*/,
                                      int /*gripSize*/, const OdGeVector3d& /*curViewDir*/,
                                      int /*bitFlags*/) const {
  assertReadEnabled();
  CaculateBoundingPt();
  const OdGePoint3d& bl = boundingPoints[kBL];
  const OdGePoint3d& br = boundingPoints[kBR];
  const OdGePoint3d& tr = boundingPoints[kTR];
  const OdGePoint3d& tl = boundingPoints[kTL];

  OdGeVector3dArray topLeftEdges;
  topLeftEdges.append(tr - tl);
  topLeftEdges.append(bl - tl);
  OdGeVector3dArray bottomRightEdges;
  bottomRightEdges.append(bl - br);
  bottomRightEdges.append(tr - br);
  // A quarter of the frame's height beyond the middle of the right edge, along the baseline.
  const OdGeVector3d along = (tr - tl).normal(OdGeContext::gTol);
  const OdGePoint3d rotateAt = br + (tr - br) / 2.0 + along * (br.distanceTo(tr) / 4.0);

  AppendNoteGrip(grips, kGripTopLeft, tl, kNoteGlyphSquareAndEdges, topLeftEdges);
  AppendNoteGrip(grips, kGripBottomLeft, bl);
  AppendNoteGrip(grips, kGripBottomRight, br, kNoteGlyphSquareAndEdges, bottomRightEdges);
  AppendNoteGrip(grips, kGripTopRight, tr);
  AppendNoteGrip(grips, kGripRotate, rotateAt, kNoteGlyphCircle);
  AppendNoteGrip(grips, kGripMove, bl + (tr - bl) / 2.0);
  return eOk;
}

bool VQNoteText::ResizeByCorner(const OdGePoint3d& P, const OdGePoint3d& Ph, const OdGePoint3d& Pv,
                                const OdGeVector3d& offset, const OdGeVector3d& axis,
                                bool anchorFollowsBaseline) {
  // The offset's parts along and across the baseline, in world terms.
  OdGeVector3d local = offset;
  local.rotateBy(-rotation, axis);
  OdGeVector3d dx(local.x, 0.0, 0.0);
  OdGeVector3d dy(0.0, local.y, 0.0);
  dx.rotateBy(rotation, axis);
  dy.rotateBy(rotation, axis);

  const double width = Ph.distanceTo(P);
  const double height = Pv.distanceTo(P);
  // A frame without size has no ratio to scale by.
  if (!(width > 0.0) || !(height > 0.0)) return false;
  // Inwards by more than the frame's size would turn it inside out.
  if (!dy.isCodirectionalTo(P - Pv, kResizeTol) && dy.length() > height) return false;
  if (!dx.isCodirectionalTo(P - Ph, kResizeTol) && dx.length() > width) return false;

  const double sx = Ph.distanceTo(P + dx) / width;
  const double sy = Pv.distanceTo(P + dy) / height;
  double s;
  if (sx > sy) {
    s = sx;
    dy = (Pv + (P - Pv) * s) - P;
  } else {
    s = sy;
    if (anchorFollowsBaseline) dx = (Ph + (P - Ph) * s) - P;
  }
  // A drag that exactly collapses the frame would leave a text of no height.
  if (!(s > 0.0) || !std::isfinite(s)) return false;
  if (!NoteTextSizeInRange(GetTextSize() * s)) return false;

  SetTextSize(GetTextSize() * s);
  textPosition += dy / 2.0;
  if (anchorFollowsBaseline) textPosition += dx;
  return true;
}

OdResult VQNoteText::subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                                         int /*bitFlags*/) {
  assertWriteEnabled(true, true);
  CaculateBoundingPt();
  // Every value of this call works with the corners as they are now.
  const OdGePoint3d bl = boundingPoints[kBL];
  const OdGePoint3d br = boundingPoints[kBR];
  const OdGePoint3d tr = boundingPoints[kTR];
  const OdGePoint3d tl = boundingPoints[kTL];

  for (unsigned i = 0; i < grips.size(); ++i) {
    switch (reinterpret_cast<OdIntPtr>(grips[i])) {
      case kGripTopLeft:
        ResizeByCorner(tl, tr, bl, offset, OdGeVector3d::kZAxis, true);
        break;
      case kGripBottomLeft:
        ResizeByCorner(bl, br, tl, offset, OdGeVector3d::kZAxis, true);
        break;
      case kGripBottomRight:
        ResizeByCorner(br, bl, tr, offset, OdGeVector3d::kZAxis, false);
        break;
      case kGripTopRight:
        ResizeByCorner(tr, tl, br, offset, OdGeVector3d::kZAxis, false);
        break;
      case kGripRotate: {
        // Turn the baseline onto the offset's direction about the frame's centre; its length
        // does not matter, but an offset under a pixel (the grip pressed and released in place)
        // turns nothing. The rotation is recorded for the message filter before
        // it is applied, so that a copy's drag can be replayed on the database note.
        const OdGeMatrix3d turn = NoteRotationGripTurn(rotation, offset, bl + (tr - bl) / 2.0);
        NoteRecordRotationGrip(this, turn);
        subTransformBy(turn);
        break;
      }
      case kGripMove:
        textPosition += offset;
        break;
      default:
        break;
    }
  }
  boundingValid = false;
  return eOk;
}
