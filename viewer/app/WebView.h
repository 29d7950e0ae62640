// The interactive view behind `vqnote serve`: one drawing in the host's one view, driven by the
// page's requests. Panning and zooming set the host's view and the frame is drawn again through
// the platform, so the notes keep their screen size; a click selects a note as the host's
// pick-first selection; a grip drag is a sequence of real mouse messages through the host's
// message loop (its filters, the note module's among them, then the grip engine), and while it
// runs the frame shows the engine's moved copy in place of the database note.
//
// Nothing here knows about HTTP. The caller serialises every call (the host and the platform
// are single-threaded, as a host's user-interface thread is).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "Gi/GiSvg.h"
#include "GripEngine.h"
#include "OdString.h"

class VqSession;

class VqWebView {
 public:
  // The session's current drawing is the one shown and saved; path is where it was read from.
  VqWebView(VqSession& session, const std::string& path);

  // The view as the page sets it: the world point at the middle, drawing units per pixel and
  // the window size. False (nothing changed) for values that are not finite and positive, or a
  // size outside 50 to 4000 pixels.
  bool setView(double centreX, double centreY, double unitsPerPixel, int widthPx, int heightPx);
  // The view of that size that shows the whole drawing.
  bool fit(int widthPx, int heightPx);

  // The SVG of the current view: the drawing, every note in a group of its own ("note-<handle>",
  // class the note's class, " selected" added for the selection), the preview copy of a running
  // drag in place of its note, and the grips of the selection.
  std::string frame() const;
  // The same picture in two layers of the same size and coordinates: the drawing's own
  // entities (which no note edit changes), and the notes with the grips. With `only`, the notes
  // layer holds just those notes (and the grips): what the page replaces after a change.
  std::string drawingFrame() const;
  std::string notesFrame(const std::vector<OdDbObjectId>* only = nullptr) const;

  // What changed, for a page that shows an earlier picture. Every change of a note's picture
  // (an edit, an added note, a selection change, the end of a drag) makes a new version; each
  // note records the version it last changed at. Notes are only looked at where an input can
  // have changed them (the selection before and after it, the dragged note, an added note), so
  // that the cost of a step does not grow with the drawing.
  std::uint64_t version() const { return m_version; }
  // The notes changed after `since` that still exist, and the handles of those erased since.
  std::vector<OdDbObjectId> changedSince(std::uint64_t since) const;
  std::vector<std::string> erasedSince(std::uint64_t since) const;
  // The note whose grip is being dragged (null when no drag runs).
  OdDbObjectId draggedId() const;

  // Mouse messages at a pixel of the window. A press on a grip of the selection starts a drag
  // in the grip engine; a press and release at about the same place elsewhere is a click, which
  // selects the note under the cursor (or nothing).
  enum class Button { kDown, kMove, kUp };
  struct MouseResult {
    bool dragging = false;  // a grip drag is running after the message
    std::string outcome;    // after a release that ended a drag: "applied", "filter",
                            // "cancelled" or "failed"; empty otherwise
    bool selectionChanged = false;
  };
  MouseResult mouse(Button button, int px, int py);
  // The Escape key: cancels a running drag (its button release is then dropped, so nothing that
  // the drag prepared is applied), or else drops the selection.
  bool escape();

  // Saves the drawing to the file it was read from (safely: a failed save leaves the old file).
  // The first save of the run first keeps the file as it was opened in FILE.bak, unless backups
  // are off. A drawing read from DXF is not saved back: DXF keeps only the notes' class
  // markers, so the save would lose their data. Throws VqCommandError.
  void save();
  void setKeepBackup(bool keep) { m_keepBackup = keep; }
  // Saves the drawing to a new file (the caller checked the name), which becomes the drawing
  // that later saves write. Throws VqCommandError.
  void saveAs(const std::string& target);
  // Shows the drawing read from file (an autosave of unsaved changes) in place of the current
  // one, as unsaved changes of the drawing at path(). Throws VqCommandError.
  void restore(const std::string& file);
  // Counts the changes of the drawing: a new count means something is not autosaved yet.
  std::uint64_t editCount() const { return m_edits; }
  bool readOnly() const { return m_readOnly; }
  // Whether the drawing differs from what was read or last saved.
  bool dirty() const;

  // What the page shows beside the picture.
  struct NoteInfo {
    std::string handle, id, className;
    bool selected = false;
    // The note's extents as a box of window pixels (left, top, right, bottom), and in world
    // coordinates (min x, min y, max x, max y); all zero when it has none.
    double box[4] = {0, 0, 0, 0};
    double extents[4] = {0, 0, 0, 0};
  };
  std::vector<NoteInfo> notes() const;
  NoteInfo noteInfo(const OdDbObjectId& id) const;
  const std::string& path() const { return m_path; }
  int gripCount() const { return static_cast<int>(m_engine.grips().size()); }
  bool dragging() const { return m_engine.isDragging(); }
  // The pixel of every grip of the selection, in the engine's order.
  std::vector<std::pair<double, double>> gripPixels() const;

  // Selects the notes with these handles (unknown ones are skipped); an empty list clears.
  void selectHandles(const std::vector<std::string>& handles);
  // Called after a note was added through the markup library: the entity becomes the selection.
  void noteAdded(const OdDbObjectId& id);

 private:
  // The note under a pixel within the pick box, or null.
  OdDbObjectId noteAtPixel(int px, int py) const;
  static OdGiViewParams viewParams();
  void drawDrawing(OdGiSvgWriter& svg, std::vector<OdDbObjectId>* notes) const;
  // The notes that meet the view, with the note being dragged wherever it is.
  std::vector<OdDbObjectId> shownNotes() const;
  void withDragged(std::vector<OdDbObjectId>& notes) const;
  void drawNotes(OdGiSvgWriter& svg, const std::vector<OdDbObjectId>& notes) const;
  void drawGripGroup(OdGiSvgWriter& svg) const;
  // Records what an input changed (see version()); `added` is a note it made. True when the
  // drawing itself changed.
  bool recordChanges(const OdDbObjectId& added = OdDbObjectId());

  VqSession& m_session;
  std::string m_path;
  GripEngine m_engine;
  bool m_pressed = false;
  int m_pressX = 0, m_pressY = 0;
  bool m_pressStartedDrag = false;
  // A drag was cancelled by Escape while the button was held: its release is not passed on.
  bool m_dropRelease = false;
  // The modification count of every entity as last seen (erased: 0), the version each note
  // changed at, the selection and the previewed note as last recorded.
  std::map<OdDbObjectId, std::uint64_t> m_counts;
  std::map<OdDbObjectId, std::uint64_t> m_changedAt;
  OdArray<OdDbObjectId> m_selectionSeen;
  OdDbObjectId m_previewSeen;
  std::uint64_t m_version = 1;
  bool m_dirty = false;
  std::uint64_t m_edits = 0;
  bool m_keepBackup = true;
  bool m_backupKept = false;
  bool m_readOnly = false;
};
