// Test access to a leader note: its frame cache and the text note's layout operations, and
// a plain text note with the same text, anchor, height and rotation to compare frames with.
#pragma once

#include "RxObjectImpl.h"
#include "VQNoteLeader.h"
#include "text_note_probe.h"

class LeaderProbe : public VQNoteLeader {
 public:
  using VQNoteLeader::CreateBoundingRect;
  using VQNoteLeader::CreateText;

  static OdSmartPtr<LeaderProbe> make() { return OdRxObjectImpl<LeaderProbe>::createObject(); }

  // Corner i of the cached frame (VQNoteText::kBL ...), brought up to date first.
  OdGePoint3d corner(int i) const {
    CaculateBoundingPt();
    return boundingPoints[i];
  }
  bool cacheValid() const { return boundingValid; }
  // The frame as the text note lays it out for the same data (the leader's right-side frame).
  TextProbePtr asText() const {
    TextProbePtr p = TextProbe::make();
    p->SetText(text);
    p->SetTextSize(textSize);
    p->SetTextPosition(textPosition);
    p->SetRotation(rotation);
    return p;
  }
};
typedef OdSmartPtr<LeaderProbe> LeaderProbePtr;

// The leader note of the worked examples: rotation 0, text height 10.
inline LeaderProbePtr makeLeader(const OdGePoint3d& leader, const OdGePoint3d& anchor,
                                 const OdString& text = L"Check this", double rotation = 0.0,
                                 double size = 10.0) {
  LeaderProbePtr p = LeaderProbe::make();
  p->SetText(text);
  p->SetTextSize(size);
  p->SetRotation(rotation);
  p->SetTextPosition(anchor);
  p->SetLeaderPoint(leader);
  return p;
}
