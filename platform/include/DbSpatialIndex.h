// The spatial index of a database: for each block (model space, paper space, block
// definitions) a tree of its entities' extents in the world XY plane, for finding what meets a
// window without asking every entity.
//
// A block's tree is built when it is first asked about (one measure of every entity, then one
// sort), and kept current from then on by the database itself: an entity opened for write, one
// added, erased or brought back is measured again at the next query; an entity still open for
// write is measured at every query until it is closed. A change to an entity of a block
// definition also measures again every block reference that shows it (through any depth of
// nesting). Nothing is measured while no query runs, so that loading and editing cost the same
// as without the index.
//
// Entities that regenerate at every draw (kDrawableRegenDraw: their geometry follows the
// view, as that of markup drawn at a constant screen size does) are measured twice through
// the view hooks, at the view in force and at twice its units per pixel. Their extents are
// taken to grow linearly with the units per pixel: the index keeps the part that does not
// (the anchor box) and the growth per unit per pixel, and a query at a zoom pads each such
// entity by its growth times that zoom, with a quarter more and two pixels for safety. Without
// hooks, or when such an entity draws nothing measurable, it meets every query.
//
// Results may hold more than meets the window (a padded entity near it, an entity without
// extents); never less. Callers that need the exact answer test the candidates themselves.
#pragma once

#include <vector>

#include "DbDatabase.h"
#include "DbExtents.h"
#include "DbObjectId.h"
#include "Gi/GiBaseContext.h"

// A window in the world XY plane (heights ignored).
struct OdDbIndexBox {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// One candidate of a query.
struct OdDbIndexHit {
  OdDbObjectId id;
  // The entity's world extents in the XY plane (z is 0) as the index keeps them: its own
  // extents (without widths), or for one that follows the view its anchor box padded for the
  // query's zoom. Invalid when the entity has none.
  OdDbExtents extents;
  bool followsView = false;  // kDrawableRegenDraw
  bool hasExtents = false;   // false: it meets every query
};

// How the index measures entities that follow the view: the view in force, and putting
// another one in force. Installed by whoever owns the view (the host); both null to remove.
struct OdDbIndexViewHooks {
  bool (*getView)(OdGiViewParams& view) = nullptr;
  void (*setView)(const OdGiViewParams& view) = nullptr;
};

// What one database's index holds, for benchmarks and tests.
struct OdDbIndexStats {
  size_t blocks = 0;    // trees built
  size_t entries = 0;   // live entries
  size_t loose = 0;     // entries measured since the last build, outside the trees
  size_t builds = 0;    // tree builds since the database was made or emptied
  size_t measured = 0;  // entities measured since then
};

class OdDbSpatialIndex {
 public:
  // The entities of a block whose extents may meet the box, in the block's order; for
  // entities that follow the view, padded for unitsPerPixel. Erased ones never. withWidths:
  // a polyline's box counts half its widest width around it, as its strokes are drawn (its
  // extents leave widths out, and a selection goes by them).
  static void query(OdDbDatabase* pDb, const OdDbObjectId& blockId, const OdDbIndexBox& box,
                    double unitsPerPixel, std::vector<OdDbIndexHit>& hits, bool withWidths = true);
  static std::vector<OdDbObjectId> query(OdDbDatabase* pDb, const OdDbObjectId& blockId,
                                         const OdDbIndexBox& box, double unitsPerPixel,
                                         bool withWidths = true);
  // The extents of everything in a block that has extents (those that follow the view at
  // unitsPerPixel); invalid when nothing has.
  static OdDbExtents blockExtents(OdDbDatabase* pDb, const OdDbObjectId& blockId,
                                  double unitsPerPixel);
  // Builds the tree of a block now, when it has none (a caller that wants the cost up front).
  static void build(OdDbDatabase* pDb, const OdDbObjectId& blockId);

  static void setViewHooks(const OdDbIndexViewHooks& hooks);
  // Something besides the zoom that entities following the view may draw by has changed (the
  // user coordinate system, the view direction): they are measured again at the next query.
  // Null: in every database.
  static void viewDependenciesChanged(OdDbDatabase* pDb = nullptr);
  static OdDbIndexViewHooks viewHooks();

  static OdDbIndexStats stats(const OdDbDatabase* pDb);

  // Tests only: stops the database from telling its index about changes (a stale index), to
  // show that the tests of the index notice. Process-wide.
  static void setNotificationsEnabledForTests(bool enabled);
};
