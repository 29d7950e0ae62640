// The ranges of a note's values that every way into a note keeps to: the drawing-file reader,
// the JSON of notes, the command line and the page (both through the JSON), and the edits that
// scale or move a note. What lies inside them draws, at any view the host allows, into
// graphics whose every size and point is a finite number, so that whatever a note accepts it
// can also write and read back.
#pragma once

#include <cmath>

#include "OdString.h"

// Line weight in screen pixels.
constexpr double kNoteMinLineWeight = 0.0;
constexpr double kNoteMaxLineWeight = 1000.0;
// An arrow's head length in screen pixels.
constexpr double kNoteMinArrowSize = 0.0;
constexpr double kNoteMaxArrowSize = 1000.0;
// Text height in drawing units; 0 is what a note made without a view gets.
constexpr double kNoteMinTextSize = 0.0;
constexpr double kNoteMaxTextSize = 1e12;
// Coordinates in drawing units: beyond this they are typing mistakes, and the view's pixel
// conversions lose all precision long before.
constexpr double kNoteMaxCoordinate = 1e12;

inline bool NoteLineWeightInRange(double weight) {
  return weight >= kNoteMinLineWeight && weight <= kNoteMaxLineWeight;
}
inline bool NoteArrowSizeInRange(double size) {
  return size >= kNoteMinArrowSize && size <= kNoteMaxArrowSize;
}
inline bool NoteTextSizeInRange(double size) {
  return size >= kNoteMinTextSize && size <= kNoteMaxTextSize;
}
inline bool NoteCoordinateInRange(double c) {
  return std::fabs(c) <= kNoteMaxCoordinate;
}

// "the line weight -1.2e+53 lies outside 0 to 1000 pixels": the reason a reader gives for a
// value outside its range (what names the value, unit may be empty).
inline OdString NoteRangeText(const char* what, double value, double lo, double hi,
                              const char* unit) {
  OdString text;
  text.format(OD_T("the %hs %g lies outside %g to %g%hs%hs"), what, value, lo, hi, *unit ? " " : "",
              unit);
  return text;
}
