// The picture-attachment note: a note pinned to one world point that carries the paths of the
// attached files and their comments. It draws a picture icon of a fixed screen size centred on
// its point, lists its files, moves its point through grip 0 and files both lists in its DWG
// block. It offers no plain grip points, only the record of its move grip. Transformation and
// extents are the platform entity's: it does not follow a transformation.
// VQNoteVoice derives from it and replaces drawing and filing.
//
// The paths are data: the note stores, files and lists them and never opens or follows them.
#pragma once

#include "Ge/GePoint3d.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdArray.h"
#include "OdString.h"
#include "VQNoteBase.h"
#include "yxUiTypes.h"

class VQNOTE_EXPORT VQNotePictrue : public VQNoteBase {
 public:
  VQNOTE_DECLARE_MEMBERS(VQNotePictrue);
  VQNOTE_DECLARE_BLOCK();

  VQNotePictrue();

  // Each list is filed with an 8-bit count, so a note holds at most this many files and
  // comments.
  enum { kMaxListEntries = 255 };

  void SetPosition(const OdGePoint3d& point);
  OdGePoint3d GetPosition() const;

  // Appends the path unless an entry equal to it (exact, case-sensitive) is listed, and gives
  // the new file its comment (up to a NUL): comment i belongs to file i. True when the path is
  // listed afterwards; false, and nothing changes, when it is not listed and either list already
  // holds kMaxListEntries entries, or when the path holds a NUL (a filed string ends there).
  bool AddFile(const OdString& path, const CString& comment);
  // Removes the first entry equal to the path, and its comment; nothing when none is equal.
  void RemoveFile(const OdString& path);
  // Removes every file and every comment.
  void RemoveAllFile();
  // The lists share the note's buffers: a later change of the note does not show in them.
  OdArray<OdString> GetAllFile() const;
  OdArray<OdString> GetAllComments() const;

  // Grip 0 is the note's position: the move grip of the grip-data form, and index 0 of the
  // index form.
  enum { kGripPosition = 0 };

  bool subWorldDraw(OdGiWorldDraw* pWd) const override;

  void subList() const override;
  OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                            OdIntArray& geomIds) const override;
  OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) override;
  OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                            const OdGeVector3d& curViewDir, int bitFlags) const override;
  OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                               int bitFlags) override;

 protected:
  // The icons' traits: the colour index is hatchColorIndex and the line weight is 0, as for the
  // text of the text notes, for as long as the object lives; then what the caller had is put
  // back, the line weight first.
  class IconTraits {
   public:
    IconTraits(OdGiWorldDraw* pWd, OdUInt16 colorIndex);
    ~IconTraits();
    IconTraits(const IconTraits&) = delete;
    IconTraits& operator=(const IconTraits&) = delete;

   private:
    OdGiWorldDraw* m_pWd;
    OdUInt16 m_color;
    OdDb::LineWeight m_weight;
  };

  // The picture icon and its fill, built and drawn afresh.
  bool DrawIcon(OdGiWorldDraw* pWd) const;

  // Whether both lists fit their 8-bit counts; a note that does not is refused at writing.
  bool ListsFitTheRecord() const;

  // Copies share the two list buffers until one side changes them.
  OdArray<OdString> fileList;
  OdGePoint3d position;
  OdArray<OdString> commentList;
};

typedef OdSmartPtr<VQNotePictrue> VQNotePictruePtr;

// A path or comment as the command line and tooltips show it: control characters (which could
// fake a line of the listing or drive a terminal) are written as <U+XXXX>; all else unchanged.
VQNOTE_EXPORT OdString NoteDisplayText(const OdString& text);
