// The note kinds of the markup library: one row per note class with the kind's word, its own
// fields (how each is read from and written to JSON through the class's accessors), the roles
// of its grips by number and a sample. vqnote's add, set, grips, list --json, export and import
// all go through these rows, so a note class joins them with one row.
#pragma once

#include "VqMarkup.h"

// The kinds' table, as the markup library's instance hands it out.
VqNoteKinds& vqMarkupNoteKinds();
