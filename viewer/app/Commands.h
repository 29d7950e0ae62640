// The commands of vqnote. Each throws VqCommandError (or VqUsageError) on failure and returns
// the exit code otherwise.
#pragma once

#include <string>

#include "DbDxfFiler.h"
#include "Render.h"

struct VqModuleChoice {
  bool load = true;  // false: --no-module
  std::string path;  // --module PATH; empty: beside the program
};

int vqDemo(const std::string& outDir, const VqModuleChoice& module);
int vqRender(const std::string& file, const std::string& out, const VqRenderOptions& options,
             const VqModuleChoice& module);
int vqList(const std::string& file, const VqModuleChoice& module);
struct VqDxfOptions {
  // Notes as standard entities (with their class and id as extended data) instead of their
  // own types with proxy graphics and their records.
  bool explode = false;
  OdDb::DxfVersion version = OdDb::kDxfCurrent;
  // The view the notes' proxy graphics are drawn for (size, zoom and centre as for render).
  VqRenderOptions view;
};
int vqDxf(const std::string& file, const std::string& out, const VqModuleChoice& module,
          const VqDxfOptions& options);

struct VqDragOptions {
  std::string noteId;
  std::string handle;  // the note by its handle instead (empty: by noteId)
  int grip = 0;
  double dx = 0, dy = 0;  // the drag, in drawing units
  bool hasZoom = false;
  double zoom = 1.0;      // as for render: magnification of the fitted view
  std::string out;        // empty: save back to the input
  int lockWaitMs = 5000;  // how long a drag in place waits for another editor of the drawing
  bool backup = true;     // a drag in place keeps the drawing as it was in FILE.bak
};
int vqDrag(const std::string& file, const VqDragOptions& options, const VqModuleChoice& module);
