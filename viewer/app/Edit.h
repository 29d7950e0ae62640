// Making and editing notes from the command line, and exchanging them as JSON: new, add,
// erase, set, grips, list --json, export and import. Notes are made and changed by the markup
// library's note kinds (one row per note class), so these commands know no class of their own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Commands.h"
#include "DbObjectId.h"

// Which note a command works on: by its id, or by its handle (hexadecimal, as listings show).
struct VqNoteChoice {
  bool byHandle = false;
  std::string id;
  std::string handle;
};

// The options of add and set that give a note's values. Each is optional; empty (or unset)
// means not given.
struct VqNoteValues {
  std::string id;
  bool hasId = false;
  std::string color, textColor, fill, fillColor, weight, textSize, text;
  // The kinds' own fields by option name ("start", "arrow-size", ...), each with the values
  // given (options that may repeat, such as --file, keep every value); flags hold "true".
  std::map<std::string, std::vector<std::string>> fields;
};

// One command-line option of add for a kind's field (the name is the option without "--").
struct VqFieldOption {
  const char* name;
  const char* typeName;  // as the help shows the value; empty for a flag
  const char* help;
  bool repeats;
};
// Every option of add that some kind's field takes. A kind whose field has an option name not
// in this list can still be imported from JSON; add then reports the field as not settable.
const std::vector<VqFieldOption>& vqFieldOptions();

// Where an edit saves: to out, or back to FILE (empty out). Editing FILE in place locks it
// first, waiting up to lockWaitMs for another process that is changing it, and keeps the
// drawing as it was in FILE.bak unless backup is off.
struct VqEditSave {
  std::string out;
  int lockWaitMs = 5000;
  bool backup = true;
};

// An empty drawing (with the note layer).
int vqNew(const std::string& out, const VqModuleChoice& module);
int vqAdd(const std::string& kind, const std::string& file, const VqNoteValues& values,
          const VqEditSave& save, const VqModuleChoice& module);
int vqErase(const std::string& file, const VqNoteChoice& note, const VqEditSave& save,
            const VqModuleChoice& module);
int vqSet(const std::string& file, const VqNoteChoice& note, const VqNoteValues& values,
          const VqEditSave& save, const VqModuleChoice& module);
int vqGrips(const std::string& file, const VqNoteChoice& note, const VqModuleChoice& module);
int vqListJson(const std::vector<std::string>& files, const VqModuleChoice& module);
int vqExport(const std::string& file, const std::string& out, const VqModuleChoice& module);
// NOTES is a notes file (.json), or a PDF that vqnote wrote and a reviewer changed: its
// annotations update, add and (with deleteMissing) erase notes.
int vqImport(const std::string& file, const std::string& json, const VqEditSave& save,
             const VqModuleChoice& module, bool deleteMissing = false);
// The kinds the loaded module has, with their options and grip roles (add --kinds).
int vqKinds(const VqModuleChoice& module);

class VqSession;
// The one note the choice names among the notes of the session's drawing. An unknown id names
// the ids there are; an id that several notes share is refused with their handles (verb says
// what did not happen: "dragged", "erased", ...).
OdDbObjectId vqFindNote(const VqSession& session, const VqNoteChoice& choice,
                        const std::string& file, const std::string& verb);

// Checks the form of a --handle value (VqUsageError).
void vqCheckHandle(const std::string& handle);
