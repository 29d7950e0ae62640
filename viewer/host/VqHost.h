// Control of the stand-in host from its own program and from tests: the view, the user
// coordinate systems, the documents, the command line, the message loop and the pick-first
// selection. The module never uses this header; it only sees yxHost.h.
#pragma once

#include <functional>
#include <vector>

#include "DbDatabase.h"
#include "DbObjectId.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "Gi/GiBaseContext.h"
#include "OdArray.h"
#include "OdString.h"
#include "yxHost.h"

// Name of the layer that holds the notes; the host creates it in every database it creates
// or opens.
YXHOST_API extern const OdChar* const kVqNoteLayerName;

// ---- state as a whole -----------------------------------------------------------------
// Brings the host back to its start state: an 800 x 600 pixel view centred on the world
// origin at one drawing unit per pixel looking along -Z (view direction (0, 0, 1)), default
// system variables, no documents, no selection sets, an empty pick-first set, no message
// filters or handlers, output captured and not printed. The platform's print and
// graphics-update hooks point at the host.
YXHOST_API void vqHostReset();

// ---- start-up ------------------------------------------------------------------------
// Number of InitYxUiDLL calls since the host library was loaded. A reset does not clear it:
// the UI library is started once per process, by the module when its library is loaded.
YXHOST_API int vqHostUiInitCount();

// ---- documents ------------------------------------------------------------------------
// A new empty database with the note layer; it becomes the working database and the host's
// current document (the host holds a reference until the next document replaces it or
// vqHostCloseDatabase/vqHostReset).
YXHOST_API OdDbDatabasePtr vqHostNewDatabase();
// Loads a drawing (throws the platform's OdError when the file cannot be read), adds the note
// layer when it is missing and makes the drawing the current document.
YXHOST_API OdDbDatabasePtr vqHostOpenDatabase(const OdString& path);
// Makes an existing database the current document (adds the note layer when missing).
YXHOST_API void vqHostSetCurrentDatabase(OdDbDatabase* pDb);
// Drops the current document; the working database becomes none.
YXHOST_API void vqHostCloseDatabase();
// Adds the note layer to a database when it is missing; returns its id.
YXHOST_API OdDbObjectId vqHostEnsureNoteLayer(OdDbDatabase* pDb);

// ---- the view -------------------------------------------------------------------------
struct VqHostView {
  int widthPx = 800;
  int heightPx = 600;
  OdGePoint3d centre;               // world point at the middle of the window
  double unitsPerPixel = 1.0;       // zoom: drawing units per pixel
  OdGeVector3d direction{0, 0, 1};  // from the target towards the viewer (the "viewdir")
};
YXHOST_API VqHostView vqHostGetView();
// Sets the whole view; false (nothing changed) for a size below 1 pixel, a zoom that is not
// a positive finite number, or a zero direction.
YXHOST_API bool vqHostSetView(const VqHostView& view);
YXHOST_API bool vqHostSetViewSize(int widthPx, int heightPx);
YXHOST_API void vqHostSetViewCentre(const OdGePoint3d& centre);
YXHOST_API bool vqHostSetZoom(double unitsPerPixel);
// Screen axes of the view in world terms: x to the right, y upwards on screen.
YXHOST_API void vqHostViewAxes(OdGeVector3d& xAxis, OdGeVector3d& yAxis);
// World point under a pixel (fractional pixels allowed; y runs downwards).
YXHOST_API OdGePoint3d vqHostPixelToWorld(double px, double py);
// Pixel of a world point (projected along the view direction); fractional.
YXHOST_API void vqHostWorldToPixel(const OdGePoint3d& world, double& px, double& py);
// Window handle of the drawing window.
YXHOST_API HWND vqHostDrawingWindow();

// ---- user coordinate systems ----------------------------------------------------------
// The UCS of a database as the matrix from user to world coordinates (null: the current
// database). Every database starts with the world system.
YXHOST_API OdGeMatrix3d vqHostUcs(OdDbDatabase* pDb = nullptr);
// Sets the UCS from an origin and two axes (made orthonormal; y is taken perpendicular to
// x in the plane of both). False and nothing changed for a zero or parallel axis.
YXHOST_API bool vqHostSetUcs(OdDbDatabase* pDb, const OdGePoint3d& origin,
                             const OdGeVector3d& xAxis, const OdGeVector3d& yAxis);
YXHOST_API void vqHostSetWorldUcs(OdDbDatabase* pDb);

// ---- system variables -----------------------------------------------------------------
// Sets "CMDNAMES", the names of the running commands.
YXHOST_API void vqHostSetCommandNames(const OdString& names);

// ---- command line ---------------------------------------------------------------------
// Captured text keeps accumulating while capture is on.
YXHOST_API void vqHostSetCaptureOutput(bool on);
YXHOST_API void vqHostSetPrintToStdout(bool on);
YXHOST_API OdString vqHostCapturedOutput();
YXHOST_API void vqHostClearCapturedOutput();
// Writes text to the command line (what yxutPrintf and the platform's print hook use).
YXHOST_API void vqHostPrint(const OdString& text);

// ---- graphics updates -----------------------------------------------------------------
// Number of graphics updates the platform asked for since the last reset.
YXHOST_API int vqHostGraphicsUpdateCount();
// Called at each graphics update (after counting); empty to remove.
YXHOST_API void vqHostSetGraphicsUpdateCallback(std::function<void()> callback);

// ---- messages -------------------------------------------------------------------------
// A message for the drawing window at a pixel (mouse messages carry it in lParam and pt).
YXHOST_API MSG vqHostMouseMessage(UINT message, int px, int py);
// A character message for the drawing window.
YXHOST_API MSG vqHostCharMessage(OdChar ch);
// Passes a message through the registered filters in their order; the first non-zero
// answer consumes it. A message that no filter consumed (possibly rewritten by them) goes
// to the host's handlers. Returns true when a filter consumed it.
YXHOST_API bool vqHostPumpMessage(MSG& msg);
// The host's own handlers of messages, called in the order added; the id removes one.
typedef std::function<void(const MSG&)> VqHostMessageHandler;
YXHOST_API int vqHostAddMessageHandler(VqHostMessageHandler handler);
YXHOST_API void vqHostRemoveMessageHandler(int id);
YXHOST_API int vqHostFilterCount();

// ---- selections -----------------------------------------------------------------------
// The pick-first selection as object ids, in order.
YXHOST_API OdArray<OdDbObjectId> vqHostPickFirst();
YXHOST_API void vqHostSetPickFirst(const OdArray<OdDbObjectId>& ids);
// Increases whenever the pick-first selection is set.
YXHOST_API unsigned vqHostPickFirstGeneration();
// One call of yxedSSSetFirst as the host received it.
struct VqHostSetFirstCall {
  OdInt32 set[2];     // the set name; all zero for none (null or an all-zero name)
  bool hasEntity;     // whether a second name was handed over (not null)
  OdInt32 entity[2];  // that name; all zero when none was handed over
  int result;         // the call's answer
};
// The yxedSSSetFirst calls since the last reset or clear, in order.
YXHOST_API std::vector<VqHostSetFirstCall> vqHostSetFirstCalls();
YXHOST_API void vqHostClearSetFirstCalls();
// Number of selection sets made and not yet freed.
YXHOST_API int vqHostLiveSelectionSets();
// Members of a selection set; false for an unknown name.
YXHOST_API bool vqHostSelectionMembers(const ads_name ss, OdArray<OdDbObjectId>& ids);

class OdDbEntity;

// ---- frames ---------------------------------------------------------------------------
// What a frame of a view draws of a space: the entities whose extents meet the view, found
// through the database's spatial index, in the space's order.
struct VqViewItem {
  OdDbObjectId id;
  // Drawn as a dot (vqHostDrawDot) at dotAt instead of the entity itself.
  bool dot = false;
  OdGePoint3d dotAt;
};
struct VqViewWalkOptions {
  // Leave out what does not meet the view (off: every entity, as an unculled frame).
  bool cull = true;
  // Dots for entities far below a pixel (off: everything exact).
  bool levelOfDetail = true;
  // Pixels added around the view: strokes drawn wider than the extents (line weights, the
  // hairline's pixel) still count where they reach into the picture.
  double marginPx = 16;
};
// The items in drawing order. Culling applies to plan views (direction along world Z); any
// other view gets every entity. Erased entities never come.
// Level of detail: an entity that does not follow the view and whose extents are at most a
// quarter of a pixel wide and high (but not empty: points keep their look) is drawn as a dot
// of one pixel at the pixel holding its extents' centre; of the dots in one pixel with the
// same colour and layer only the first is drawn. Entities that follow the view (notes) are
// always exact, and so is everything larger than a quarter pixel.
YXHOST_API std::vector<VqViewItem> vqHostEntitiesInView(OdDbDatabase* pDb,
                                                        const OdDbObjectId& spaceId,
                                                        const OdGiViewParams& view,
                                                        const VqViewWalkOptions& options = {});
// Draws a dot item: a filled square of one pixel about the point, in the entity's colour and
// layer as its own attributes give them. The context's traits are restored afterwards.
YXHOST_API void vqHostDrawDot(OdGiBaseContext& ctx, const OdDbEntity* pEnt, const OdGePoint3d& at);
