// The global interaction record shared with the host, the window-message filter that completes
// rotation-grip drags, and the helper with which the note classes record such a drag.
//
// A rotation grip is dragged on a copy of a note that is in no database. The copy records the
// rotation here and marks it pending; when the left button is released, NoteMsgFilter turns the
// release into an Escape character (so the host cancels its own grip edit), finds the note with
// the same id in the pick-first set and applies the recorded rotation to it.
#pragma once

#include "Ge/GeMatrix3d.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "VQNoteExport.h"
#include "yxUiTypes.h"

class VQNoteBase;

// The host reads and writes this record directly, so the order and width of every field is part
// of the interface with the host. Fields named host... have no meaning for the module; it only
// gives them their defaults and copies them.
struct VQNOTE_EXPORT SMsgFilterCallbackData {
  bool gripPending;         // a rotation of a note copy waits for the button release
  OdGeMatrix3d gripMatrix;  // the rotation of the last rotation-grip move
  OdString gripNoteID;      // the id of the note that was rotated
  OdInt32 hostValue0;       // 0
  OdInt32 hostValue1;       // 0
  bool leftButtonDown;      // written by the filter, read by the host
  OdUInt16 hostBlock[8];    // 16 bytes, 2-byte aligned
  OdUInt8 hostFlag;         // 0
  bool keepCursor;          // set by the host: the filter keeps the drawing window's cursor
  OdInt32 hostValues[4];
  OdInt32 hostValue2;   // -1
  bool noteSelectMode;  // read through IM_IsNoteSelectMode
  bool hideNotes;       // read through IM_IsHideNotes
  OdInt32 hostValue3;   // 0

  SMsgFilterCallbackData();
  ~SMsgFilterCallbackData();
  // Copying and moving are the same memberwise copy: the matrix and the text by value, every
  // other field bit for bit. (No move members are declared, so a move copies.)
  SMsgFilterCallbackData(const SMsgFilterCallbackData& other) = default;
  SMsgFilterCallbackData& operator=(const SMsgFilterCallbackData& other) = default;
};

// The one instance, constructed when the module starts and destroyed when it is unloaded.
VQNOTE_EXPORT extern SMsgFilterCallbackData g_stuMsgCallbackData;

// The interaction flags that the host's markup commands set.
VQNOTE_EXPORT bool IM_IsNoteSelectMode();
VQNOTE_EXPORT bool IM_IsHideNotes();

// The window-message filter, registered with the host while the module is loaded. Handles
// left button down and up and set-cursor; may rewrite the message in place; a non-zero result
// consumes the message.
VQNOTE_EXPORT int NoteMsgFilter(MSG* pMsg);

// Records a rotation-grip move of a note: marks the rotation pending when the note has no
// object ID (it is a copy in no database; a database-resident note leaves the flag as it is),
// copies the note's id and stores the rotation matrix, overwriting the previous move's.
// The note must be open for reading. A note class calls it once per rotation-grip move, at the
// place where it stores the matrix: before transforming itself by the matrix (line, rectangle,
// text) or after (freehand line). No other grip calls it.
VQNOTE_EXPORT void NoteRecordRotationGrip(const VQNoteBase* pNote, const OdGeMatrix3d& rotation);

// The turn of a rotation-grip move: about `centre`, so that a direction of the note now at
// `currentAngle` (radians from the world X axis) takes the offset's angle; the offset's length
// does not matter. A zero offset (the grip pressed and released in place) has no angle and
// turns nothing.
VQNOTE_HIDDEN OdGeMatrix3d NoteRotationGripTurn(double currentAngle, const OdGeVector3d& offset,
                                                const OdGePoint3d& centre);
