// The files vqnote serve keeps beside its drawing: the drawing under a new name (Save As), the
// autosave of unsaved changes, and the plain sentences that say what went wrong with them.
#pragma once

#include <string>

#include "DbDatabase.h"

// The file that Save As writes for the name the page gave: NAME in the drawing's folder. The
// name must be a plain file name of the project's format ("plan-2.vqd"): no folder separator,
// no "..", not hidden (a leading dot), no leading dash or blank, no control character, UTF-8,
// ending in ".vqd", and no file or link of that name may exist yet. Throws VqUsageError with
// a sentence that says what to choose instead.
std::string vqSaveAsTarget(const std::string& drawing, const std::string& name);

// Where the unsaved changes of a drawing are kept: "<name>.autosave" beside it.
std::string vqAutosavePath(const std::string& drawing);
// Whether an autosave of an earlier run is there to be offered: a regular file (not a link).
bool vqAutosaveFound(const std::string& drawing);
// Writes the drawing as it is now to its autosave, safely (the old autosave stays until the new
// one is complete; whatever the name holds is replaced, never followed). Throws VqCommandError.
void vqWriteAutosave(OdDbDatabase* pDb, const std::string& drawing);
// Removes the autosave (a link of that name is removed, not followed); nothing when none.
void vqRemoveAutosave(const std::string& drawing);

// Whether a save to the drawing's file can go ahead; else throws VqCommandError with a
// sentence that says what is wrong and what to do ("... plan.vqd is a folder. Use Save As.").
void vqCheckDrawingWritable(const std::string& drawing);
// A failed save of the drawing as a plain sentence: what failed and what to do.
std::string vqPlainSaveError(const std::string& drawing, const std::string& reason);
