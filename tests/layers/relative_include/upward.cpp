// Fixture of the layers' relative-include check: a source that reaches a header through a
// relative path, which include folders cannot refuse.
#include "../module/NoteClassTable.h"
