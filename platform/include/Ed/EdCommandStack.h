// The command stack: the registry of commands, grouped by the application that adds them.
//
// Group and command names are compared without regard to case, as a user types them.
#pragma once

#include "RxObject.h"

class OdEdCommandContext;

class OdEdCommand : public OdRxObject {
 public:
  virtual OdString groupName() const = 0;
  virtual OdString globalName() const = 0;
  // The name in the user's language; the global name unless a command says otherwise.
  virtual OdString localName() const { return globalName(); }
  // Runs the command; a command without an action throws OdError(eNotImplementedYet).
  virtual void execute(OdEdCommandContext* pCmdCtx);

  ODRX_DECLARE_MEMBERS(OdEdCommand);
};

typedef OdSmartPtr<OdEdCommand> OdEdCommandPtr;

class OdEdCommandStack : public OdRxObject {
 public:
  // Adds a command to its group (created when new); a command of the same global name in the
  // same group throws OdError(eDuplicateKey).
  virtual void addCommand(OdEdCommand* pCommand) = 0;
  // Adds a command record without an action.
  virtual void addCommand(const OdString& groupName, const OdString& globalName) = 0;
  // The command of that global name (searching every group when groupName is empty), or null.
  virtual OdEdCommandPtr lookupCmd(const OdString& globalName,
                                   const OdString& groupName = OdString::kEmpty) const = 0;
  // Removes one command; false when there is no such command.
  virtual bool removeCmd(const OdString& groupName, const OdString& globalName) = 0;
  // Removes a group and its commands; an unknown or empty group is not an error.
  virtual void removeGroup(const OdString& groupName) = 0;

  virtual bool hasGroup(const OdString& groupName) const = 0;
  // Number of commands in a group (0 for an unknown group).
  virtual int numCommands(const OdString& groupName) const = 0;
  virtual int numGroups() const = 0;
  // The i-th group name in the order the groups were created; empty out of range.
  virtual OdString groupNameAt(int index) const = 0;

  ODRX_DECLARE_MEMBERS(OdEdCommandStack);
};

typedef OdSmartPtr<OdEdCommandStack> OdEdCommandStackPtr;

// The process-wide command stack.
OdEdCommandStackPtr odedRegCmds();
