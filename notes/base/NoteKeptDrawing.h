// What a note drew, kept for its next draws.
//
// A note sizes itself from screen pixels and builds temporary platform entities whenever it
// draws, yet between two draws of a view usually nothing it depends on has changed. The first
// draw of a note therefore runs into a recording context that keeps every trait change and
// every primitive compactly (one block of the platform heap), together with a key of what the
// drawing depends on; the recording is then handed to the real context. While the key still
// holds, and the context's traits that the drawing read are what they were, later draws hand
// the kept primitives over directly. Anything else draws and keeps anew.
#pragma once

#include "OdaCommon.h"
#include "VQNoteExport.h"

class OdGiWorldDraw;

// What a note's drawing depends on, besides its own fields and the context's traits.
struct NoteDrawKey {
  OdUInt64 modifications = 0;         // the note's modification count (every write access)
  unsigned long long viewSerial = 0;  // the host's view serial: every pixel length
  double polylineWidth = 0.0;         // the kept outline width (it outlives views it was made in)
  bool followsView = false;           // whether pixel sizes are recomputed from the current view
  bool hasUcs = false;                // whether the drawing depends on the current UCS
  double ucs[16];                     // the current UCS's matrix by rows, when hasUcs (else unset)
};

class NoteKeptDrawing {
 public:
  // The note's own drawing: draws into pWd and answers what subWorldDraw answers.
  typedef bool (*DrawFn)(const void* pDrawer, OdGiWorldDraw* pWd);

  NoteKeptDrawing() = default;
  // A copy or an assigned note keeps nothing of the other's drawing: it draws anew.
  NoteKeptDrawing(const NoteKeptDrawing&) noexcept {}
  NoteKeptDrawing& operator=(const NoteKeptDrawing&) noexcept {
    clear();
    return *this;
  }
  ~NoteKeptDrawing() { clear(); }

  // Draws into pWd: the kept drawing while `key` equals its key and the traits it read hold;
  // otherwise draw(pDrawer, ...) runs once into a recording, which is kept under `key` (with
  // polylineWidth as the drawing leaves `width`) and handed to pWd. A drawing that asks the
  // context anything but its traits is handed on and not kept. A failed allocation for what
  // is kept comes out as std::bad_alloc before anything reaches pWd, and nothing is kept.
  // `shared`: whether the kept block may be cut from the chunks that the drawings of notes in
  // a drawing share (see the arena in the .cpp); a note outside any drawing (a copy being
  // dragged, a note being made) is drawn a few times and dropped, and keeps a heap block of
  // its own, so that its short-lived drawings never hold a chunk that a lasting one shares.
  bool draw(OdGiWorldDraw* pWd, const NoteDrawKey& key, const double& width, DrawFn draw,
            const void* pDrawer, bool shared) const;

  // Gives back what is kept.
  VQNOTE_EXPORT void clear() const;

 private:
  struct Record;
  mutable Record* m_pRecord = nullptr;
};
