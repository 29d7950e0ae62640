// Test access to a text note's layout: the protected layout operations and the frame cache of
// VQNoteText, and a variant whose frame is a fixed box (four text heights wide, one high, the
// middle of its left side on the anchor) for the worked grip examples, which are given for
// such a frame rather than for a real font's.
#pragma once

#include "DbText.h"
#include "Ge/GeMatrix3d.h"
#include "RxObjectImpl.h"
#include "VQNoteText.h"

class TextProbe : public VQNoteText {
 public:
  using VQNoteText::CaculateBoundingPt;
  using VQNoteText::CreateBoundingRect;
  using VQNoteText::CreateOrignText;
  using VQNoteText::CreateText;
  using VQNoteText::ReleaseTexts;
  using VQNoteText::SetTextColorIndex;

  static OdSmartPtr<TextProbe> make() { return OdRxObjectImpl<TextProbe>::createObject(); }

  const OdGePoint3d& corner(int i) const { return boundingPoints[i]; }
  bool cacheValid() const { return boundingValid; }
  const OdGeVector3d& cachedOffset() const { return textOffset; }
  // Changes the stored text without marking the frame stale, to see whether the cache is used.
  void setTextBehindTheCache(const OdString& s) { text = s; }
};
typedef OdSmartPtr<TextProbe> TextProbePtr;

class FixedFrameText : public TextProbe {
 public:
  static OdSmartPtr<FixedFrameText> make() {
    return OdRxObjectImpl<FixedFrameText>::createObject();
  }

 public:
  void CaculateBoundingPt() const override {
    if (IsBoundingCurrent()) return;
    boundingTextSize = textSize;
    boundingTextStyle = textStyle;
    const double w = 4 * textSize, h = textSize;
    const OdGePoint3d box[4] = {{0, -h / 2, 0}, {w, -h / 2, 0}, {w, h / 2, 0}, {0, h / 2, 0}};
    const OdGeMatrix3d turn = OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis, textPosition);
    for (int i = 0; i < 4; ++i)
      boundingPoints[i] = turn * (textPosition + (box[i] - OdGePoint3d::kOrigin));
    boundingValid = true;
  }
};
typedef OdSmartPtr<FixedFrameText> FixedFrameTextPtr;
