// Grip editing as a viewer does it: the selected entities are the pick-first set, their grips
// are collected and drawn, and a grip is dragged by window messages that go through the
// host's message loop (the registered filters first).
//
// A drag: the left button goes down on a grip; at every mouse move a fresh copy of the
// database entity (a copy in no database) has its grip moved by the whole offset from the
// grip to the cursor; on the button's release the same offset is applied once to the
// database entity, opened for write. When the release comes back from the filters as an
// Escape character, the engine drops its edit instead and leaves the entity as the filters
// left it.
//
// The engine keeps each grip's entity, point and number, not its record: a selection of many
// entities would otherwise hold a record for every grip. Records are asked for again where
// they are used (drawing an entity's grips, and once for the dragged grip, which keeps its
// record for the whole drag), in the view the grips were collected in.
#pragma once

#include <vector>

#include "DbEntity.h"
#include "DbGripData.h"
#include "OdHeap.h"
#include "VqHost.h"

class OdGiViewportDraw;

class YXHOST_API GripEngine {
 public:
  struct Grip {
    OdDbObjectId entityId;
    OdGePoint3d point;
    // Whether the grip is of the grip-data form (a record); false for the point-list form.
    bool hasRecord = false;
    // Position in the entity's list; for the point-list form, the index that a move names.
    int index = 0;
  };

  // Big selections have an entry per entity: the list's blocks may take large pages.
  using GripList = std::vector<Grip, OdLargeAllocator<Grip>>;

  enum class Outcome {
    kNone,       // no drag finished yet
    kApplied,    // the release changed the database entity
    kCancelled,  // the drag was cancelled (Escape); the engine changed nothing
    kFailed      // the release came, but the entity could not be opened or moved
  };

  // Attaches to the host's message loop; detaches when destroyed.
  GripEngine();
  ~GripEngine();
  GripEngine(const GripEngine&) = delete;
  GripEngine& operator=(const GripEngine&) = delete;

  // Makes the entities the pick-first selection and collects their grips.
  void select(const OdArray<OdDbObjectId>& ids);
  void clearSelection();
  // Collects the grips of the pick-first selection again, every entity's afresh.
  void refresh();

  const GripList& grips() const { return m_grips; }
  // The record of a grip of the grip-data form, asked of its entity again (the dragged grip's
  // own during a drag); null for the point-list form or when the entity no longer offers it.
  OdDbGripDataPtr gripRecord(int grip) const;
  // The grip nearest to a pixel within the grip size ("GRIPSIZE" pixels), or -1.
  int gripAtPixel(int px, int py) const;

  // Draws every grip through the context: the record's viewport-draw callback where it has
  // one, otherwise a filled square of the grip size. The dragged grip is drawn hot.
  void drawGrips(OdGiViewportDraw* pVd) const;

  bool isDragging() const { return m_hot >= 0; }
  // The grip being dragged, or -1.
  int hotGrip() const { return m_hot; }
  // The copy moved by the last mouse move of the running drag, or null.
  OdDbEntityPtr dragCopy() const { return m_copy; }
  // The offset of the last mouse move or release.
  const OdGeVector3d& dragOffset() const { return m_offset; }
  // Number of copies made by the running or last drag.
  int copiesMade() const { return m_copies; }
  Outcome lastOutcome() const { return m_outcome; }

  // Drives a whole drag through the message loop: button down on the grip, a mouse move to
  // every pixel of the path, the release at the last one (at the grip when the path is
  // empty). Returns the outcome of this drag (kNone when the press did not hit the grip).
  Outcome dragGrip(int gripIndex, const std::vector<CPoint>& path);

 private:
  // What the grips of one entity of the selection were collected from: the refresh at the end
  // of a drag keeps the grips of every entity that has not changed since, instead of asking
  // the whole selection again for the sake of the one entity that was dragged.
  struct Collected {
    OdDbObjectId id;
    OdUInt64 modifications = 0;  // the entity's modification count when asked
    size_t first = 0;            // its grips in m_grips
    size_t count = 0;
    bool opened = false;  // it could be opened (an erased entity cannot)
    bool failed = false;  // it threw while it reported its grips: asked again every time
  };
  // Everything else grips are made from: the view, the grip size, the drawing and its UCS.
  struct Circumstances {
    VqHostView view;
    int size = 0;
    OdDbDatabase* pDb = nullptr;
    OdGeMatrix3d ucs;
    bool operator==(const Circumstances& other) const;
  };
  static Circumstances currentCircumstances(int size);
  // Collects the grips of the pick-first selection. With keepUnchanged, and in the same
  // circumstances as last time, an entity at the same place in the selection whose
  // modification count stands still (and that is not the one named except) keeps the grips
  // it was given last time.
  void collect(bool keepUnchanged, const OdDbObjectId& except);
  // Whether an entity keeps the grips it was given: it opened then, did not fail, is not the
  // one named except, its modification count stands still and it is not open for write.
  bool unchanged(const Collected& entry, const OdDbEntity* pEnt, const OdDbObjectId& except) const;
  // Asks an entity for its grips, appended to out; the entry records what was asked.
  void ask(Collected& entry, const OdDbEntity* pEnt, GripList& out, const VqHostView& view,
           int size);
  // The refresh for the same selection in the same circumstances.
  void refreshInPlace(const OdDbObjectId& except, const VqHostView& view, int size);
  // Appends the grips of one entity (grip records, or else plain points).
  void collectGrips(GripList& out, const OdDbEntity* pEnt, const OdDbObjectId& id,
                    const VqHostView& view, int size);
  // The entity's records as collected (in the view and size of the last collection); empty
  // when it has none now.
  OdDbGripDataPtrArray recordsOf(const OdDbObjectId& id) const;
  void onMessage(const MSG& msg);
  void beginDrag(int grip);
  OdGeVector3d offsetAt(int px, int py) const;
  OdResult moveGrip(OdDbEntity* pEnt, const Grip& grip, const OdGeVector3d& offset) const;
  // The dragged grip's record, kept from the press to the release (its callbacks take it
  // writable; the engine's constness is not the record's).
  OdDbGripData* hotRecord() const { return const_cast<OdDbGripData*>(m_hotRecord.get()); }
  void endDrag(OdDbGripOperations::GripStatus status, Outcome outcome);
  int gripSize() const;

  int m_handlerId = 0;
  GripList m_grips;
  using CollectedList = std::vector<Collected, OdLargeAllocator<Collected>>;
  CollectedList m_collected;       // one per member of the pick-first set, in its order
  OdDbGripDataPtrArray m_records;  // what an entity gives, while its grips are collected
  Circumstances m_circumstances;
  OdDbGripDataPtr m_hotRecord;
  int m_hot = -1;
  OdDbEntityPtr m_copy;
  OdGeVector3d m_offset;
  int m_copies = 0;
  Outcome m_outcome = Outcome::kNone;
};
