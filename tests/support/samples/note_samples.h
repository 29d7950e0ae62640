// The per-class sample table: one row per note class, in load order. Everything that must hold
// for every class reads it (the invariants, the every-class module tests, the golden records,
// the setters' redraws, the command-line cases of each kind, the benchmark), so a new class joins
// them all with one row here and its golden record file.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DbEntity.h"

// A record of an older layout of the class's own block that this code still reads: it must load
// and save as the current record of the same sample.
struct OlderNoteRecord {
  int version;  // the version byte of the record's last block in that record
  // Hex file in the records folder; null where the older block has the current layout, so
  // that the record is the golden one with only that version byte changed.
  const char* file;
};

// How vqnote makes a note of the class from the command line, and what it then shows.
struct NoteKindSample {
  const char* kind = nullptr;        // the word of add; null for a class that is no kind
  std::vector<std::string> addArgs;  // the kind's own options of add
  const char* fields = "{}";         // JSON the note's "fields" must then match (numbers to 1e-6)
  std::vector<std::string> grips;    // the grips' roles by number, as vqnote grips names them
  bool hasText = false;              // it carries a text that set may change
  bool colorIsText = false;  // --color sets the text colour (the class makes it the entity's too)
  // A turn keeps the move grip in place; a stroke turns about the middle of its frame, whose
  // turned stroke has a frame of another middle.
  bool turnKeepsMiddle = true;
  // A corner resize keeps the opposite corner in place; a leader's frame keeps the side at its
  // landing instead, and its leader point.
  bool resizeKeepsOpposite = true;
  // The glyphs render --grips draws for such a note (each grip's marks, and the frame's).
  int gripGlyphs = 0;
};

// A change of one of the class's own values through its setters; the next draw must show it.
struct NoteSampleChange {
  const char* name;
  std::function<void(OdDbEntity*)> apply;
};

struct NoteSample {
  const char* className;
  const char* parentName;
  int version;  // the class's own version byte
  NoteKindSample kind;
  std::vector<NoteSampleChange> changes;
  // A typical note of the class in no database, made with the test host at one drawing unit
  // per pixel: every field set, away from the origin and not axis-aligned.
  std::function<OdDbEntityPtr()> make;
  // Golden record of make()'s note after the platform entity's common data (records folder).
  const char* record;
  // Where each block of the golden record starts, in the order they are filed: the base
  // block's first, the class's own last (a class that files no block of its own, the ellipse
  // and the cloud, ends with its parent's).
  std::vector<size_t> blocks;
  int gripCount;  // 0 for a class without geometry of its own
  std::vector<OlderNoteRecord> older;
  // Whether the class reports geometric extents (a text note adds nothing to a box).
  bool reportsExtents = true;
  // The grips that a turn of the note turns with it; empty: all of them. A note whose frame
  // stays aligned with the axes gets a new frame when it turns, and only its centre turns.
  std::vector<int> gripsThatTurn = {};
  // Whether the extents turn with the note as a box does. An icon drawn at a constant screen
  // size and orientation (picture, voice) only moves its centre.
  bool extentsTurnWithIt = true;
  // Whether the DWG reader looks at the filer's status after each element of a list, so that a
  // damaged count reads nothing beyond the data (the freehand point list).
  bool checksStatusInLists = false;
  // Whether some of the note's sizes are given in pixels (outline widths, heads, icons), so
  // that it draws otherwise at another zoom; a text note's frame and glyphs are in drawing
  // units.
  bool hasPixelSizes = true;
};

// Test names and failure messages show the row by its class.
void PrintTo(const NoteSample& s, std::ostream* os);

const std::vector<NoteSample>& noteSamples();
// The row of a class, null when there is none.
const NoteSample* noteSampleFor(const std::string& className);
// The rows of classes with geometry (gripCount > 0).
std::vector<NoteSample> noteSamplesWithGeometry();

// Golden record files: the path of a file in the records folder, and its bytes (a hex dump
// with '#' comments).
std::string noteRecordPath(const std::string& file);
std::vector<unsigned char> readNoteRecordFile(const std::string& file);
// The note's DWG record after the platform entity's common data, written by a memory filer of
// the given database (null: none).
std::vector<unsigned char> noteRecordOf(const OdDbEntity* pNote, OdDbDatabase* pDb = nullptr);
// Reads such a record (the platform entity's common data of a fresh entity put in front) into
// the note; the result of dwgInFields.
OdResult readNoteRecord(OdDbEntity* pNote, const std::vector<unsigned char>& record,
                        OdDbDatabase* pDb = nullptr);
