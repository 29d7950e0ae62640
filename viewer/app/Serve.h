// vqnote serve: the interactive page for one drawing, served on the loopback address.
#pragma once

#include <memory>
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
// cannot be had. VQNOTE_SERVE_DEADLINE_MS in the environment sets the time a whole request has
// to arrive (default 10000).
int vqServe(const std::string& file, const VqServeOptions& options, const VqModuleChoice& module);

class VqSession;

// The server's request handling without a socket (the fuzz target's): the session's current
// drawing, read from file, served at port kPort with the token kToken and no bound on the rate
// of changes. Saves write to the file, without a backup.
class VqServeHarness {
 public:
  static const char* const kToken;
  static const int kPort = 8765;

  VqServeHarness(VqSession& session, const std::string& file);
  ~VqServeHarness();
  VqServeHarness(const VqServeHarness&) = delete;
  VqServeHarness& operator=(const VqServeHarness&) = delete;

  // The bytes one connection sends, answered as the server answers them: everything written
  // back.
  std::string answer(const std::string& bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The page's files, built into the program (WebAssets.cpp is generated from viewer/app/web).
struct VqWebAsset {
  const char* path;  // as requested, "/app.js"
  const char* contentType;
  const unsigned char* data;
  unsigned long size;
};
extern const VqWebAsset kVqWebAssets[];
extern const unsigned long kVqWebAssetCount;
