// The note classes in load order (the registry, NoteClasses.h), and their registration and
// deletion.
#include "NoteClassTable.h"

#include "NoteClasses.h"

namespace {

#define VQNOTE_TABLE_ROW(Class, Parent) VQNOTE_CLASS_ROW(Class),

const NoteClassRow kNoteClasses[] = {VQNOTE_CLASS_ROW(VQNoteBase),
                                     VQNOTE_FOR_EACH_CLASS(VQNOTE_TABLE_ROW)};

#undef VQNOTE_TABLE_ROW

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
