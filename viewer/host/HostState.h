// The one in-process host: everything the host calls read and write. Internal to vqhost.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VqHost.h"

namespace vqhost_detail {

// A system variable: a name (matched case-insensitively) and a typed value.
struct SysVar {
  OdString name;
  OdInt16 type = RTSHORT;
  OdInt16 shortValue = 0;
  double point[3] = {0, 0, 0};
  OdString text;
  OdInt16 minShort = INT16_MIN;  // accepted range of a 16-bit value
  OdInt16 maxShort = INT16_MAX;
};

struct HostState {
  VqHostView view;
  std::vector<SysVar> sysVars;

  OdDbDatabasePtr currentDocument;
  // UCS per database (user -> world), keyed by the database's serial number.
  std::map<OdInt32, OdGeMatrix3d> ucs;

  // Selection sets by serial number (the second half of a set name).
  std::map<OdInt32, std::vector<OdDbObjectId>> sets;
  OdInt32 nextSetSerial = 1;
  std::vector<OdDbObjectId> pickFirst;
  unsigned pickFirstGeneration = 0;
  std::vector<VqHostSetFirstCall> setFirstCalls;

  std::vector<YxFilterWinMsgFn> filters;
  std::vector<std::pair<int, VqHostMessageHandler>> handlers;
  int nextHandlerId = 1;
  DWORD messageTime = 0;

  bool capture = true;
  bool toStdout = false;
  std::wstring captured;

  int graphicsUpdates = 0;
  std::function<void()> graphicsCallback;

  bool uiInitialised = false;
  int uiInitCount = 0;  // kept across resets
};

HostState& state();
// Default system variables, in the state's table.
void installDefaultSysVars(HostState& s);
// Installs the platform hooks that point at the host.
void installPlatformHooks();

// First half of every selection-set name; entity names carry a database serial there.
constexpr OdInt32 kSetNameTag = 0x53534554;  // "SSET"

bool isNullName(const ads_name name);
// The members of a set, or null for a name the host does not know.
std::vector<OdDbObjectId>* findSet(const ads_name ss);
// Makes a new set with the given members and writes its name.
void newSet(std::vector<OdDbObjectId> members, ads_name ss);

}  // namespace vqhost_detail
