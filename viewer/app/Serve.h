// vqnote serve: the interactive page for one drawing, served on the loopback address.
#pragma once

#include <string>

#include "Commands.h"

struct VqServeOptions {
  // 0: a free port chosen by the system.
  int port = 8765;
  // The first save keeps the drawing as it was opened in FILE.bak.
  bool keepBackup = true;
};

// Serves the drawing until the page quits or the program is interrupted; the address to open is
// printed on standard output. Throws VqCommandError when the drawing cannot be read or the port
// cannot be had.
int vqServe(const std::string& file, const VqServeOptions& options, const VqModuleChoice& module);

// The page's files, built into the program (WebAssets.cpp is generated from viewer/app/web).
struct VqWebAsset {
  const char* path;  // as requested, "/app.js"
  const char* contentType;
  const unsigned char* data;
  unsigned long size;
};
extern const VqWebAsset kVqWebAssets[];
extern const unsigned long kVqWebAssetCount;
