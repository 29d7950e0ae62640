// SVG renders of a drawing through the host's view: the drawing's entities first, then every
// note in a group of its own (id "note-<handle>", class the note's class name, with " proxy"
// added for a note loaded without its module), optionally with the notes' grips, and the icon
// of the user coordinate system in the lower left corner.
#pragma once

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "Ge/GePoint3d.h"
#include "OdString.h"
#include "Output.h"

class VqSession;

struct VqRenderOptions {
  int widthPx = 800;
  int heightPx = 600;
  // Magnification relative to the view that fits the drawing's extents (2: twice as large).
  double zoom = 1.0;
  // The world point at the middle of the picture; the middle of the extents when not given.
  bool hasCentre = false;
  OdGePoint3d centre;
  // A user coordinate system turned by this angle about the world Z axis at the origin, in
  // force while the drawing is rendered.
  bool hasUcsAngle = false;
  double ucsAngleDeg = 0.0;
  // Selects every note and draws its grips through the grip engine.
  bool grips = false;
  // Background colour 0xRRGGBB; colours too close to it are drawn darker (or lighter on a dark
  // background) so that everything stays visible.
  OdUInt32 background = 0xFFFFFF;
  // Leaves out the icon of the user coordinate system.
  bool ucsIcon = true;
  // Layers by name: only these shown (none given: every layer that is on and thawed), and
  // these not.
  std::vector<std::string> layers, hiddenLayers;
  OdString title;
  // SVG, or a PNG or PDF picture of the same document.
  VqFormat format = VqFormat::kSvg;
};

struct VqRenderReport {
  int entities = 0;  // entities drawn, notes included
  int notes = 0;
  int failed = 0;  // entities that could not be drawn (reported on standard error)
  double unitsPerPixel = 1.0;
  OdGePoint3d centre;
};

// The view that shows the extents of the current space with a margin: its centre and zoom in
// drawing units per pixel (one unit per pixel around the origin for an empty drawing).
void vqFitView(OdDbDatabase* pDb, int widthPx, int heightPx, OdGePoint3d& centre,
               double& unitsPerPixel);

// Renders the current drawing of the session into a file in the options' format ("-": standard
// output). Throws VqCommandError when it cannot be written.
VqRenderReport vqRenderSvg(const VqSession& session, const VqRenderOptions& options,
                           const std::string& outPath);
