// The viewer's markup commands: the part of the viewer that creates and edits notes through the
// note module's exported classes. It lives in its own library (vqmarkup), linked against the
// module, so that the viewer program itself never depends on the module: vqnote loads the module
// through the platform's dynamic linker first and then opens this library and asks it for its
// one instance by the unmangled name below.
#pragma once

#include <vector>

#include "DbDatabase.h"
#include "DbEntity.h"
#include "DbObjectId.h"
#include "Ge/GePoint3d.h"
#include "OdArray.h"
#include "OdString.h"

// Raised whenever the interface below changes; vqnote refuses a library of another version.
#define VQMARKUP_API_VERSION 2
#define VQMARKUP_INSTANCE_SYMBOL "vqMarkupInstance"

// The plan that the demo drawing shows (a two-room flat, drawing units are centimetres): the
// places a reviewer comments on. The viewer draws the plan; the markup puts notes on it.
struct VqDemoPlan {
  OdGePoint3d outerMin, outerMax;  // the outer walls' rectangle
  OdGePoint3d partitionTop;        // the partition between the rooms runs down from here
  OdGePoint3d partitionBottom;
  OdGePoint3d doorHinge, doorStrike;   // the door opening in the partition
  OdGePoint3d windowStart, windowEnd;  // the window in the top wall of the living room
  OdGePoint3d livingCentre, bedroomCentre;
};

// One note the demo markup made.
struct VqDemoNote {
  OdString className;
  OdString noteId;
  OdDbObjectId objectId;
};

class VqMarkup {
 public:
  virtual ~VqMarkup() = default;

  virtual int apiVersion() const = 0;

  // The note classes that the demo markup has a row for, in the table's order.
  virtual std::vector<OdString> demoClassNames() const = 0;
  // Adds the demo markup to the model space of the database, which must be the host's current
  // document (new notes take the note layer and their pixel sizes from the current view). Rows
  // whose class the module does not register are skipped. Returns the notes made, in order.
  virtual std::vector<VqDemoNote> addDemoNotes(OdDbDatabase* pDb, const VqDemoPlan& plan) = 0;

  // Whether the entity is a note (of any class the module registers), and its id (the text the
  // host gave it; empty for an entity that is not a note).
  virtual bool isNote(const OdDbEntity* pEntity) const = 0;
  virtual OdString noteId(const OdDbEntity* pEntity) const = 0;
  // The attached files and their comments of a picture or voice note, in list order; false
  // (lists empty) for an entity that holds no attachments. The paths are text only.
  virtual bool noteAttachments(const OdDbEntity* pEntity, std::vector<OdString>& files,
                               std::vector<OdString>& comments) const = 0;
};

// Default distance between the points of a cloud, in screen pixels: the size of its scallops.
#define VQMARKUP_CLOUD_SPACING_PX 12.0

// The points of a revision cloud along an outline (a polygon; closed joins its last point to its
// first), spaced evenly at about spacingPx pixels of the current view, so that a cloud drawn at
// any zoom has scallops of the same screen size. The spacing is evened out so that the points
// divide the outline's length into equal steps (a closed outline gets at least three, an open
// one at least one; an open outline keeps both its ends). Empty for an outline without length or
// a spacing that is not a positive number.
__attribute__((visibility("default"))) OdGePoint3dArray vqCloudPoints(
    const OdGePoint3dArray& outline, bool closed, double spacingPx = VQMARKUP_CLOUD_SPACING_PX);

typedef VqMarkup* (*VqMarkupInstanceFn)();
extern "C" __attribute__((visibility("default"))) VqMarkup* vqMarkupInstance();
