// The voice-attachment note: a picture note whose first file is a recorded voice file and which
// knows the recording's length in seconds. It draws a loudspeaker with three sound waves and
// the length below it, laid out along the world axes at a fixed screen size, and adds the
// length as its own block of the DWG record. Lists, listing and grips are the picture note's.
#pragma once

#include "VQNotePictrue.h"

class VQNOTE_EXPORT VQNoteVoice : public VQNotePictrue {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNoteVoice);
  VQNOTE_DECLARE_BLOCK();

  VQNoteVoice();

  // Length of the recording in seconds.
  void SetSeconds(unsigned short seconds);
  unsigned short GetSeconds() const;
  // The voice file: the first entry of the file list, or the empty text.
  OdString GetVoiceFile() const;

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

 protected:
  unsigned short seconds;

 private:
  // The loudspeaker, its waves and the length, built and drawn afresh.
  bool DrawLoudspeaker(OdGiWorldDraw* pWd) const;
};

typedef OdSmartPtr<VQNoteVoice> VQNoteVoicePtr;
