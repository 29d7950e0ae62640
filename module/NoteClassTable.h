// The note classes in their load order: registered in this order at load, deleted in the
// reverse order at unload. The rows are the registry's classes (NoteClasses.h), after VQNoteBase.
#pragma once

#include "OdaCommon.h"
#include "RxObject.h"

struct NoteClassRow {
  const OdChar* name;  // class name, also the DXF name
  void (*rxInit)();    // registers the class (and any unregistered ancestor)
  OdRxClass** ppDesc;  // the class's g_pDesc
};

#define VQNOTE_CLASS_ROW(Class) \
  { OD_T(#Class), &Class::rxInit, &Class::g_pDesc }

// Number of rows and the i-th row in load order (null out of range).
int noteClassCount();
const NoteClassRow* noteClassAt(int index);

// Registers every class in load order, rebuilding the class hierarchy after each one and once
// more at the end.
void registerNoteClasses();
// Deletes every class in the reverse of the load order and clears its class pointer.
void deleteNoteClasses();
