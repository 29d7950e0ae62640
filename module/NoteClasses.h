// The registry of note classes: every note class once, in load order (a parent before its
// children), with its parent. Every list of classes reads this one:
//   - the module's class table (NoteClassTable.cpp: what is registered at load, in this order),
//   - the markup library's note kinds and demo markup (viewer/markup: each class's kind row and
//     demo notes, vqKindRow<Class> and vqDemoNotes<Class>, found by the class),
//   - the tests' every-class tables (with tests/support/samples' sample row of each class).
// A new class adds its file pair, one VQNOTE_CLASS line here, its markup part in
// viewer/markup/NoteKinds.cpp and viewer/markup/VqMarkup.cpp, and its sample row (the README's
// "Adding a note class" says it in full).
#pragma once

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

// VQNOTE_FOR_EACH_CLASS(X) expands X(Class, Parent) for every note class below VQNoteBase, in
// load order. VQNoteBase itself comes first of all and is no kind of note.
#define VQNOTE_FOR_EACH_CLASS(X)         \
  X(VQNoteLine, VQNoteBase)              \
  X(VQNoteArrow, VQNoteLine)             \
  X(VQNoteRect, VQNoteBase)              \
  X(VQNoteEllipse, VQNoteRect)           \
  X(VQNoteHandDrawLine, VQNoteBase)      \
  X(VQNoteCloudLine, VQNoteHandDrawLine) \
  X(VQNoteText, VQNoteBase)              \
  X(VQNoteLeader, VQNoteText)            \
  X(VQNotePictrue, VQNoteBase)           \
  X(VQNoteVoice, VQNotePictrue)
