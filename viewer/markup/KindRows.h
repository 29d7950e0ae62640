// The markup part of each registry entry (module/NoteClasses.h): for every note class its kind
// row (the kind's word, summary, fields, grip roles and example, vqKindRow<Class>) and its demo
// notes (vqDemoNotes<Class>). The table of kinds is the registry expanded over these, so a class
// in the registry without its markup part does not link.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "NoteClasses.h"
#include "VqMarkup.h"

// What a class's demo notes work with: the drawing, the plan, and the notes made so far.
struct VqDemoContext {
  OdDbDatabase* pDb;
  const VqDemoPlan& plan;
  std::vector<VqDemoNote>& made;

  // Gives the note the reviewer's common settings and adds it to the model space.
  void add(VQNoteBase* pNote, const OdChar* noteId, OdUInt16 color, double lineWeightPx);
};

// One field of a kind: what it is, and how it is read from and written to a note.
struct VqFieldRow {
  VqFieldInfo info;
  nlohmann::ordered_json (*get)(const VQNoteBase*);
  void (*set)(VQNoteBase*, const nlohmann::ordered_json&, const std::string&);
};

struct VqKindRow {
  const char* kind = "";
  const char* summary = "";
  std::vector<VqFieldRow> fields;  // in the order they are applied
  std::vector<const char*> grips;  // roles by grip number
  std::vector<const char*> example;
  // What a user's values need before they are applied (null: nothing).
  void (*prepareAdd)(nlohmann::ordered_json& fields) = nullptr;
  // A user's colour is the note's text colour (which the class makes its entity colour too),
  // as a host's colour command sets it on such a note.
  bool colorIsTextColor = false;
  // From the registry entry.
  const OdChar* className = nullptr;
  OdDbEntityPtr (*create)() = nullptr;
  void (*demo)(VqDemoContext&) = nullptr;
};

// The markup part of the registry entry of class C.
template <class C>
VqKindRow vqKindRow();
template <class C>
void vqDemoNotes(VqDemoContext& ctx);

// Every class of the registry, in its order.
const std::vector<VqKindRow>& vqKindRows();
