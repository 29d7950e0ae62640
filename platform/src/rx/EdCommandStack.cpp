// The command stack: commands by group, names compared without regard to case.
#include "Ed/EdCommandStack.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "RxInit.h"
#include "RxObjectImpl.h"

// Keeps the registered commands in groups and finds them again by name. odedRegCmds() hands out
// one process-wide stack, whose groups each hold counted references to their commands in the order
// they were added. A group comes into being with its first command and goes only through
// removeGroup(). The stack's operations work under one mutex, so threads can share it.
ODRX_NO_CONS_DEFINE_MEMBERS(OdEdCommand, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdEdCommand);
ODRX_NO_CONS_DEFINE_MEMBERS(OdEdCommandStack, OdRxObject)
ODRX_REGISTER_PLATFORM_CLASS(OdEdCommandStack);

// Reached by commands added by names alone, since OdEdCommandRecord doesn't override it.
void OdEdCommand::execute(OdEdCommandContext* /*pCmdCtx*/) {
  throw OdError(eNotImplementedYet, OdString(L"Command ") + globalName() + L" has no action");
}

namespace {

// A command that is only a record of its names.
class OdEdCommandRecord : public OdEdCommand {
 public:
  OdEdCommandRecord(const OdString& groupName, const OdString& globalName)
      : m_groupName(groupName), m_globalName(globalName) {}
  OdString groupName() const override { return m_groupName; }
  OdString globalName() const override { return m_globalName; }

 private:
  OdString m_groupName;
  OdString m_globalName;
};

// Every lookup and duplicate check compares through here, so "LINE" and "line" are one command.
bool sameName(const OdString& a, const OdString& b) {
  return a.iCompare(b) == 0;
}

class OdEdCommandStackImpl : public OdEdCommandStack {
 public:
  void addCommand(OdEdCommand* pCommand) override {
    if (!pCommand) throw OdError(eInvalidInput, OdString(L"No command given"));
    const OdString group = pCommand->groupName();
    const OdString name = pCommand->globalName();
    if (name.isEmpty()) throw OdError(eInvalidInput, OdString(L"A command needs a global name"));
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Group* pGroup = findGroup(group);
    if (!pGroup) {
      // A new group has no commands to clash with, so the duplicate error below can't leave an
      // empty group behind. The group keeps the spelling of its first command.
      m_groups.push_back(Group{group, {}});
      pGroup = &m_groups.back();
    }
    for (auto& pCmd : pGroup->commands)
      if (sameName(pCmd->globalName(), name))
        throw OdError(eDuplicateKey,
                      OdString(L"Command ") + name + L" is already in group " + group);
    // The pointer built without kOdRxObjAttach takes a reference of its own; the caller keeps
    // theirs.
    pGroup->commands.push_back(OdEdCommandPtr(pCommand));
  }

  void addCommand(const OdString& groupName, const OdString& globalName) override {
    // Attaching takes over the reference the new object is born with, so after this pointer goes
    // the stack's reference is the one left.
    OdEdCommandPtr pCmd(new OdRxObjectImpl<OdEdCommandRecord, OdEdCommand>(groupName, globalName),
                        kOdRxObjAttach);
    addCommand(pCmd.get());
  }

  OdEdCommandPtr lookupCmd(const OdString& globalName, const OdString& groupName) const override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& group : m_groups) {
      // An empty group name searches all groups, and the first match in creation order wins when
      // several groups hold the name.
      if (!groupName.isEmpty() && !sameName(group.name, groupName)) continue;
      for (auto& pCmd : group.commands)
        if (sameName(pCmd->globalName(), globalName)) return pCmd;
    }
    return OdEdCommandPtr();
  }

  bool removeCmd(const OdString& groupName, const OdString& globalName) override {
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the command's destructor runs with the mutex free.
    OdEdCommandPtr pRemoved;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Group* pGroup = findGroup(groupName);
    if (!pGroup) return false;
    auto& cmds = pGroup->commands;
    auto it = std::find_if(cmds.begin(), cmds.end(), [&](const OdEdCommandPtr& p) {
      return sameName(p->globalName(), globalName);
    });
    if (it == cmds.end()) return false;
    pRemoved = std::move(*it);
    // A group that loses its last command stays, and numGroups() still counts it.
    cmds.erase(it);
    return true;
  }

  void removeGroup(const OdString& groupName) override {
    // Outlives the lock for the same reason as in removeCmd().
    std::vector<OdEdCommandPtr> removed;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = std::find_if(m_groups.begin(), m_groups.end(),
                           [&](const Group& g) { return sameName(g.name, groupName); });
    if (it == m_groups.end()) return;
    removed.swap(it->commands);
    // Later groups move down by one, so indices used with groupNameAt() change.
    m_groups.erase(it);
  }

  bool hasGroup(const OdString& groupName) const override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return findGroup(groupName) != 0;
  }

  int numCommands(const OdString& groupName) const override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const Group* pGroup = findGroup(groupName);
    return pGroup ? static_cast<int>(pGroup->commands.size()) : 0;
  }

  int numGroups() const override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_groups.size());
  }

  OdString groupNameAt(int index) const override {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_groups.size())) return OdString();
    return m_groups[static_cast<size_t>(index)].name;
  }

 private:
  struct Group {
    OdString name;
    std::vector<OdEdCommandPtr> commands;
  };

  // Call with the mutex held; the pointer is good only until m_groups grows or shrinks. The cast
  // lets const and non-const callers share the search.
  Group* findGroup(const OdString& name) const {
    for (auto& g : m_groups)
      if (sameName(g.name, name)) return const_cast<Group*>(&g);
    return 0;
  }

  // Recursive, so a command's globalName(), called under the lock, can use the stack on the same
  // thread without deadlock.
  mutable std::recursive_mutex m_mutex;
  std::vector<Group> m_groups;
};

}  // namespace

OdEdCommandStackPtr odedRegCmds() {
  // One reference is held for the life of the process; callers' references come on top.
  static OdEdCommandStack* pStack =
      OdRxObjectImpl<OdEdCommandStackImpl, OdEdCommandStack>::createObject().detach();
  return OdEdCommandStackPtr(pStack);
}
