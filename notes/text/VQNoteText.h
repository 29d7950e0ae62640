// The text markup note: one or more lines of text at an anchor, turned by an angle about the Z
// axis, optionally over a solid background. It keeps no text entities: whenever it is drawn,
// gripped or measured it lays its lines out again as temporary platform texts, one per line,
// and derives from their extents a four-corner frame (cached until a change marks it stale).
// Six grips: the four frame corners (resizing scales the text height about the opposite
// corner), a rotation grip beside the right edge and a move grip at the centre.
//
// VQNoteLeader derives from it: it replaces the frame computation (CaculateBoundingPt, which
// every operation here calls virtually), drawing, transformation and grips, and reuses the data,
// filing, the line layout (CreateOrignText, CreateText, CreateBoundingRect) and the corner
// resize (ResizeByCorner).
#pragma once

#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"
#include "OdString.h"
#include "VQNoteBase.h"

class OdDbPolyline;
class OdDbText;

class VQNOTE_EXPORT VQNoteText : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteText);
  VQNOTE_DECLARE_BLOCK();

  VQNoteText();

  // Lines are separated by carriage return and line feed (13, 10). Each setter marks the frame
  // stale.
  void SetText(const OdString& text);
  OdString GetText() const;
  // The anchor: the middle of the frame's left edge, in world coordinates.
  void SetTextPosition(const OdGePoint3d& position);
  OdGePoint3d GetTextPosition() const;
  // Direction of the baseline, radians counter-clockwise from the world X axis; stored as
  // given.
  void SetRotation(double rotation);
  double GetRotation() const;

  // Grip numbers, in the order the grips are appended.
  enum {
    kGripTopLeft = 0,
    kGripBottomLeft = 1,
    kGripBottomRight = 2,
    kGripTopRight = 3,
    kGripRotate = 4,
    kGripMove = 5
  };
  // The corners in boundingPoints, in the text's own frame.
  enum { kBL = 0, kBR = 1, kTR = 2, kTL = 3 };

 protected:
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 public:
  OdResult subTransformBy(const OdGeMatrix3d& xform) override;
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;
  // A text note adds nothing to extents: the caller's box is left as it is.
  OdResult subGetGeomExtents(OdDbExtents& extents) const override;

 protected:
  // Stores the text colour and makes the entity's own colour follow it (sub-entities too).
  void SetTextColorIndex(unsigned short colorIndex) override;

  // Brings boundingPoints and textOffset up to date when the cache is stale (see
  // IsBoundingCurrent): the box of the unrotated lines, shifted so that the middle of its left
  // side lies on the anchor, turned by rotation about the world Z axis through the anchor. An
  // empty text, or lines of which none reports extents, give four corners at the anchor.
  virtual void CaculateBoundingPt() const;

  // One new platform text per line, unrotated lines turned by `angle`: element 0 is the last
  // line, at textPosition; each earlier line stands 1.2 text heights further up. The caller
  // owns the texts (ReleaseTexts).
  OdArray<OdDbText*> CreateOrignText(double angle) const;
  // The texts placed and turned as the note shows them: moved by textOffset and turned by
  // rotation about the world Z axis through the anchor, like the frame (the cache is brought
  // up to date first, through the virtual CaculateBoundingPt). The caller owns them.
  OdArray<OdDbText*> CreateText() const;
  // A new closed four-vertex polyline along the frame, or null when the frame has no size
  // (bottom-left and top-right within 0.0001). No width is set. The caller owns it (release()).
  OdDbPolyline* CreateBoundingRect() const;

  // Fill and texts, laid out and drawn afresh.
  bool DrawTextNote(OdGiWorldDraw* pWd) const;

  // Destroys the texts that CreateOrignText or CreateText handed out and empties the array.
  static void ReleaseTexts(OdArray<OdDbText*>& texts);
  // The lines of a text: split at every carriage return + line feed; a separator at the very
  // end adds no empty line.
  static OdArray<OdString> SplitLines(const OdString& text);

  // Whether boundingPoints and textOffset describe the note as it is: the flag is set and the
  // text height and style are those the frame was computed with (the base's setters of these
  // do not reach this class, so the frame is compared against them instead).
  bool IsBoundingCurrent() const;

  // Resizes the note by dragging frame corner P by `offset`: Ph is the corner beside P along
  // the baseline, Pv the one across it. The offset is split into its parts along and across the
  // baseline about `axis`; a drag inwards by more than the frame's width or height is refused,
  // and so is one that leaves the frame without size. The text height is scaled by the larger
  // stretch ratio (ties to the one across), the anchor moves by half the change across and,
  // when anchorFollowsBaseline, by the change along the baseline. False when refused.
  bool ResizeByCorner(const OdGePoint3d& P, const OdGePoint3d& Ph, const OdGePoint3d& Pv,
                      const OdGeVector3d& offset, const OdGeVector3d& axis,
                      bool anchorFollowsBaseline);

  OdString text;
  OdGePoint3d textPosition;
  double rotation;
  // The frame cache, written by the const CaculateBoundingPt; not filed. Copies keep it.
  mutable OdGeVector3d textOffset;
  mutable bool boundingValid;
  mutable OdGePoint3d boundingPoints[4];
  // The text height and style the cached frame was laid out with.
  mutable double boundingTextSize;
  mutable OdDbObjectId boundingTextStyle;
};

typedef OdSmartPtr<VQNoteText> VQNoteTextPtr;
