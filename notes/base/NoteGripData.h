// Grip records of the notes and the three glyphs that give note grips their look: a filled
// circle for rotation grips, a filled square with edge lines for the frame corners of the
// ellipse and text notes, and edge lines alone for the frame corners of the freehand notes.
#pragma once

#include "DbEntity.h"
#include "DbGripData.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "OdArray.h"
#include "VQNoteExport.h"

class OdGiViewportDraw;

// Which look a grip record carries. Written together with the record's draw callback.
enum NoteGlyphKind {
  kNoteGlyphDefault = 0,         // no callback: the platform draws its default grip
  kNoteGlyphCircle = 1,          // DrawGripCircle
  kNoteGlyphSquareAndEdges = 2,  // DrawGripSquareAndEdges
  kNoteGlyphEdges = 3            // DrawGripEdges
};

// A grip record of a note. Its app data is the grip's number, which the platform hands back to
// the note's grip move. Allocated from the platform heap (the record's class operator new) and
// owned by the shared pointers of the caller's grip array.
class VQNOTE_EXPORT NoteGripData : public OdDbGripData {
 public:
  NoteGripData();
  ~NoteGripData() override;

  // Vectors from the grip point to the far ends of the edge lines the glyph draws.
  OdGeVector3dArray edgeVectors;
  // One of NoteGlyphKind. The module writes it with the callback and never reads it.
  OdInt32 glyphKind;
};

// The glyphs, with the platform's grip viewport-draw signature. They draw at the record's own
// grip point in the size of gripSize pixels of the current view, and ignore the entity, the
// draw type and the image grip point. The circle and the square switch the context's fill on
// and leave it so.
VQNOTE_EXPORT void DrawGripCircle(OdDbGripData* pThis, OdGiViewportDraw* pWd,
                                  const OdDbObjectId& entId, OdDbGripOperations::DrawType type,
                                  OdGePoint3d* imageGripPoint, int gripSize);
VQNOTE_EXPORT void DrawGripSquareAndEdges(OdDbGripData* pThis, OdGiViewportDraw* pWd,
                                          const OdDbObjectId& entId,
                                          OdDbGripOperations::DrawType type,
                                          OdGePoint3d* imageGripPoint, int gripSize);
VQNOTE_EXPORT void DrawGripEdges(OdDbGripData* pThis, OdGiViewportDraw* pWd,
                                 const OdDbObjectId& entId, OdDbGripOperations::DrawType type,
                                 OdGePoint3d* imageGripPoint, int gripSize);

// Makes a grip record numbered `number` at `point` with the glyph of `glyphKind` (an unknown
// kind gets the platform default) and, for the edge glyphs, the edge vectors, and appends it at
// the end of `grips`, which becomes its only owner.
VQNOTE_EXPORT void AppendNoteGrip(OdDbGripDataPtrArray& grips, int number, const OdGePoint3d& point,
                                  int glyphKind = kNoteGlyphDefault,
                                  const OdGeVector3dArray& edges = OdGeVector3dArray());
