// The note classes in load order, and their registration and deletion.
#include "NoteClassTable.h"

#include "VQNoteArrow.h"
#include "VQNoteBase.h"
#include "VQNoteCloudLine.h"
#include "VQNoteEllipse.h"
#include "VQNoteHandDrawLine.h"
#include "VQNoteLeader.h"
#include "VQNoteLine.h"
#include "VQNotePictrue.h"
#include "VQNoteRect.h"
#include "VQNoteText.h"
#include "VQNoteVoice.h"

namespace {

const NoteClassRow kNoteClasses[] = {
    VQNOTE_CLASS_ROW(VQNoteBase),      VQNOTE_CLASS_ROW(VQNoteLine),
    VQNOTE_CLASS_ROW(VQNoteArrow),     VQNOTE_CLASS_ROW(VQNoteRect),
    VQNOTE_CLASS_ROW(VQNoteEllipse),   VQNOTE_CLASS_ROW(VQNoteHandDrawLine),
    VQNOTE_CLASS_ROW(VQNoteCloudLine), VQNOTE_CLASS_ROW(VQNoteText),
    VQNOTE_CLASS_ROW(VQNoteLeader),    VQNOTE_CLASS_ROW(VQNotePictrue),
    VQNOTE_CLASS_ROW(VQNoteVoice),
};

const int kNumNoteClasses = static_cast<int>(sizeof(kNoteClasses) / sizeof(kNoteClasses[0]));

}  // namespace

int noteClassCount() {
  return kNumNoteClasses;
}

const NoteClassRow* noteClassAt(int index) {
  if (index < 0 || index >= kNumNoteClasses) return 0;
  return &kNoteClasses[index];
}

void registerNoteClasses() {
  for (int i = 0; i < kNumNoteClasses; ++i) {
    kNoteClasses[i].rxInit();
    ::odrxBuildClassHierarchy();
  }
  ::odrxBuildClassHierarchy();
}

void deleteNoteClasses() {
  for (int i = kNumNoteClasses - 1; i >= 0; --i) {
    OdRxClass** ppDesc = kNoteClasses[i].ppDesc;
    ::deleteOdRxClass(*ppDesc);
    // The platform clears the pointer through the address handed to it at registration;
    // clearing it here as well keeps a stale class from being used after unload.
    *ppDesc = 0;
  }
}
