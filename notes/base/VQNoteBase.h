// VQNoteBase: the common base entity of all markup notes.
//
// It holds what every note has whatever its shape (identifiers, colours, text size and style,
// line weight in screen pixels and the drawing-unit width derived from it, the background
// switch, the version the host records for the note's JSON form), puts every new note on the
// note layer, and gives the subclasses the version test, DWG/DXF filing of their common block,
// the background fill and the outline width. A VQNoteBase draws nothing of its own.
#pragma once

#include "DbEntity.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "NoteKeptDrawing.h"
#include "NoteRxFamily.h"
#include "OdArray.h"
#include "OdString.h"
#include "OdaCommon.h"
#include "VQNoteExport.h"

class OdDbDwgFiler;
class OdDbDxfFiler;
class OdDbPolyline;
class OdGiDrawableTraits;
class OdGiWorldDraw;
class NoteBlockWriter;
class NoteBlockReader;

// Result of VQNoteBase::GetVersionStatus(): how the version recorded for the note's JSON form
// compares with the version of the object's class.
enum EVersionStatus {
  eVersionError = -1,     // the object's version is negative
  eVersionSame = 0,       // versionInJson equals the object's version
  eVersionJsonOlder = 1,  // the object's version is greater than versionInJson
  eVersionJsonNewer = 2,  // versionInJson is greater than the object's version
  eVersionUnknown = 3     // versionInJson is -1 or 255: no version recorded
};

// Name of the layer every new note is put on. The host creates it; the module never does.
#define VQNOTE_LAYER_NAME \
  L"Marlowbrindle4.2-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-note-layer-VQNoteLayer"

class VQNOTE_EXPORT VQNoteBase : public OdDbEntity {
 public:
  VQNOTE_DECLARE_FAMILY(VQNoteBase);
  VQNOTE_DECLARE_BLOCK();

  // Accessors. Setters require the note open for write, getters open for read; the JSON
  // version accessors work in any open state.
  void SetID(const OdString& noteId);
  OdString GetID() const;
  void SetUserID(long long userId);
  long long GetUserID() const;
  void SetTextStyle(const OdDbObjectId& styleId);
  OdDbObjectId GetTextStyle() const;
  unsigned short GetTextColorIndex() const;
  void SetHatchColorIndex(unsigned short colorIndex);
  unsigned short GetHatchColorIndex() const;
  // Text height in drawing units.
  void SetTextSize(double size);
  double GetTextSize() const;
  // Line width in screen pixels. Setting it does not recompute the outline width; the next
  // GetPolylineWidth() does.
  void SetLineWeight(double weight);
  double GetLineWeight() const;
  // Background fill switch (0 or non-zero) for the shapes that support a fill.
  void SetDrawBackgroud(int draw);
  int IsDrawBackgroud() const;
  void SetVersionInJson(int version);
  int GetVersionInJson() const;

  // DXF of every note class: the platform entity's data, then one subclass marker (group 100)
  // per class level from VQNoteBase down to the object's class, taken from the runtime class
  // chain. Reading checks each marker (eBadDxfSequence when one is missing). No note field goes
  // into DXF.
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

  // Added after the platform entity's virtual operations, in this order.
  // The text note overrides SetTextColorIndex; the base only stores the value.
  virtual void SetTextColorIndex(unsigned short colorIndex);
  // Compares versionInJson with GetObjectVersion(); no open-state check.
  virtual EVersionStatus GetVersionStatus() const;
  // The version byte of the object's own class; every subclass returns its own.
  virtual int GetObjectVersion() const;

 protected:
  VQNoteBase();
  // Copies are memberwise: the platform entity part, then every field in declaration order.

  // The platform entity's flags plus regenerate-always: notes size themselves from screen
  // pixels at every draw, so their geometry must follow the zoom.
  OdUInt32 subSetAttributes(OdGiDrawableTraits* pTraits) const override;

  // Solid fill in hatchColorIndex of one outline, of a polyline's outline, or of several
  // outlines in one hatch. 1 when a fill was drawn, else 0. The traits' colour is restored.
  int DrawHatch(OdGiWorldDraw* pWd, const OdArray<OdGePoint3d>& outline) const;
  int DrawHatch(OdGiWorldDraw* pWd, OdDbPolyline* pPolyline) const;
  int DrawHatch(OdGiWorldDraw* pWd, OdArray<OdArray<OdGePoint3d>> outlines) const;
  // Drawing-unit width of lineWeight pixels, recomputed while FollowsCurrentView(), kept
  // otherwise.
  double GetPolylineWidth() const;
  // Whether drawing-unit sizes derived from pixels (the outline width, the arrow's head) are
  // recomputed from the current view: true while the note is in no block or in the current
  // space of the current database. A note in any other block (a block definition, the other
  // space, a drawing that is not current) keeps the sizes it last had.
  bool FollowsCurrentView() const;

  // What a note's drawing depends on besides its fields, the view and its space.
  enum { kDrawDependsOnUcs = 1 };
  // The body of every subWorldDraw: draw(pWd) runs into a recording that the note keeps and
  // hands to the context; later draws hand the kept primitives over for as long as nothing
  // the drawing depends on has changed (the note itself, the view, whether the note follows
  // it, the kept outline width, the UCS when dependsOn says so, the traits it read). A host
  // without a view serial gets every drawing made afresh. A null context draws nothing and
  // answers false.
  template <class Draw>
  bool DrawKept(OdGiWorldDraw* pWd, unsigned dependsOn, const Draw& draw) const {
    return DrawKept(
        pWd, dependsOn,
        [](const void* p, OdGiWorldDraw* w) { return (*static_cast<const Draw*>(p))(w); }, &draw);
  }
  bool DrawKept(OdGiWorldDraw* pWd, unsigned dependsOn, NoteKeptDrawing::DrawFn draw,
                const void* pDrawer) const;

  // String fields of DWG blocks. A null filer writes nothing; reading starts from the empty
  // text and frees the buffer the filer hands back.
  void DwgOutString(OdDbDwgFiler* pFiler, const OdString& text) const;
  void DwgInString(OdDbDwgFiler* pFiler, OdString& text);

  // The body of every plain accessor: the open-state check, then the field.
  template <class Field, class Value>
  void SetField(Field& field, const Value& value) {
    assertWriteEnabled(true, true);
    field = value;
  }
  template <class Field>
  const Field& GetField(const Field& field) const {
    assertReadEnabled();
    return field;
  }

  // What every draw reads of the note besides the platform entity's data comes first, next
  // to it, so that a draw from the kept drawing touches as few cache lines of the note as it
  // can: the outline width (a field), then the kept drawing (not filed, and not copied).
  mutable double polylineWidth;

 private:
  NoteKeptDrawing m_keptDrawing;

 protected:
  // The other fields, in declaration order. The DWG block has its own order (see the source
  // file).
  OdString id;
  unsigned short textColorIndex;
  double textSize;
  unsigned short hatchColorIndex;
  double lineWeight;
  int drawBackgroud;
  int versionInJson;
  OdDbObjectId textStyle;
  long long userID;

 private:
  friend class NoteBlockWriter;
  friend class NoteBlockReader;
};

typedef OdSmartPtr<VQNoteBase> VQNoteBasePtr;
