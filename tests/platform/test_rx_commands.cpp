// The command stack: groups of commands, looked up and removed without regard to case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Ed/EdCommandStack.h"
#include "OdHeap.h"
#include "RxInit.h"
#include "RxObjectImpl.h"

// Exercises the command stack through its public calls: adding, looking up, counting, removing and
// running commands. The fixture notes the number of groups and live heap blocks before a test,
// then removes the groups the tests use and expects both numbers back, so a test may leave its
// commands behind. The stack is shared by the whole process, which is why group positions and
// reference counts are checked against a starting value and not against fixed numbers. This
// counter is not reset by the fixture; the test that reads it sets it to zero first.
static int g_commandRuns = 0;

// A command with an action, as a host application registers one.
class CsCountingCommand : public OdEdCommand {
 public:
  OdString groupName() const override { return OdString(L"CsGroupA"); }
  OdString globalName() const override { return OdString(L"CsCount"); }
  OdString localName() const override { return OdString(L"CsZaehlen"); }
  // Ignores its context, so a test can run it with a null one.
  void execute(OdEdCommandContext*) override { ++g_commandRuns; }
};

namespace {

class CommandStackTest : public ::testing::Test {
 protected:
  // The stack is fetched before the blocks are counted, so memory it takes on first use belongs to
  // the starting value and is not reported as a leak.
  void SetUp() override {
    odrxInitialize();
    m_stack = odedRegCmds();
    m_groups = m_stack->numGroups();
    m_blocks = odrxLiveBlockCount();
  }
  // Removing a group that does not exist is no error, so one list serves all tests here. A test
  // that uses a new group name must add it to this list, or both checks below fail.
  void TearDown() override {
    for (const OdChar* g : {L"CsGroupA", L"CsGroupB", L"VQNoteDbObject"})
      m_stack->removeGroup(OdString(g));
    EXPECT_EQ(m_stack->numGroups(), m_groups);
    EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "command records leaked";
  }
  OdEdCommandStackPtr m_stack;
  int m_groups = 0;
  long m_blocks = 0;
};

TEST_F(CommandStackTest, OneProcessWideReferenceCountedStack) {
  OdEdCommandStack* raw = m_stack.get();
  // Only the difference counts: the fixture's pointer and possibly other holders already have
  // references.
  const long refs = raw->numRefs();
  {
    OdEdCommandStackPtr again = odedRegCmds();
    EXPECT_EQ(again.get(), raw);
    EXPECT_EQ(raw->numRefs(), refs + 1);
  }
  EXPECT_EQ(raw->numRefs(), refs) << "a released reference is given back";
}

TEST_F(CommandStackTest, AddedCommandsFormTheirGroup) {
  EXPECT_FALSE(m_stack->hasGroup(OdString(L"CsGroupA")));
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsOne"));
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsTwo"));
  m_stack->addCommand(OdString(L"CsGroupB"), OdString(L"CsOne"));
  EXPECT_TRUE(m_stack->hasGroup(OdString(L"CsGroupA")));
  EXPECT_EQ(m_stack->numCommands(OdString(L"CsGroupA")), 2);
  EXPECT_EQ(m_stack->numCommands(OdString(L"CsGroupB")), 1);
  EXPECT_EQ(m_stack->numCommands(OdString(L"CsNoGroup")), 0);
  EXPECT_EQ(m_stack->numGroups(), m_groups + 2);
  // New groups go to the end in the order of their first command. With 2 groups at the start,
  // CsGroupA is at index 2, CsGroupB at 3, and index 4 answers an empty name.
  EXPECT_EQ(m_stack->groupNameAt(m_groups), OdString(L"CsGroupA"));
  EXPECT_EQ(m_stack->groupNameAt(m_groups + 1), OdString(L"CsGroupB"));
  EXPECT_TRUE(m_stack->groupNameAt(m_groups + 2).isEmpty());

  OdEdCommandPtr cmd = m_stack->lookupCmd(OdString(L"CsTwo"));
  ASSERT_FALSE(cmd.isNull());
  EXPECT_EQ(cmd->groupName(), OdString(L"CsGroupA"));
  EXPECT_EQ(cmd->globalName(), OdString(L"CsTwo"));
  // A command added with two names only has its global name as local name too.
  EXPECT_EQ(cmd->localName(), OdString(L"CsTwo"));
  EXPECT_TRUE(cmd->isKindOf(OdEdCommand::desc()));
}

// One lookup. An empty group searches all groups.
struct LookupCase {
  const char* name;
  const OdChar* command;
  const OdChar* group;
  const OdChar* expectedGroup;  // null: not found
};

// Test listings and failure messages show the case by its name.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLookupTest : public CommandStackTest,
                          public ::testing::WithParamInterface<LookupCase> {};

TEST_P(CommandLookupTest, LookupIgnoresCaseAndHonoursTheGroup) {
  // Both groups exist in each case, so WrongGroup fails because CsOne is not in CsGroupB, not
  // because the group is missing.
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsOne"));
  m_stack->addCommand(OdString(L"CsGroupB"), OdString(L"CsOnly"));
  const LookupCase& c = GetParam();
  OdEdCommandPtr cmd = m_stack->lookupCmd(OdString(c.command), OdString(c.group));
  if (!c.expectedGroup) {
    EXPECT_TRUE(cmd.isNull());
  } else {
    ASSERT_FALSE(cmd.isNull());
    EXPECT_EQ(cmd->groupName(), OdString(c.expectedGroup));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommandLookupTest,
    ::testing::Values(LookupCase{"AnyGroup", L"CsOnly", L"", L"CsGroupB"},
                      LookupCase{"UpperCase", L"CSONE", L"", L"CsGroupA"},
                      LookupCase{"GivenGroup", L"csone", L"csgroupa", L"CsGroupA"},
                      LookupCase{"WrongGroup", L"CsOne", L"CsGroupB", nullptr},
                      LookupCase{"Unknown", L"CsNone", L"", nullptr}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST_F(CommandStackTest, DuplicateInTheSameGroupIsRefused) {
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsOne"));
  // A try block is used because the error code matters here, not only that something is thrown.
  try {
    m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"csONE"));
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eDuplicateKey);
  }
  EXPECT_EQ(m_stack->numCommands(OdString(L"CsGroupA")), 1);
  EXPECT_THROW(m_stack->addCommand(OdString(L"CsGroupA"), OdString()), OdError);
  EXPECT_THROW(m_stack->addCommand(nullptr), OdError);
}

TEST_F(CommandStackTest, RemoveGroupDropsItsCommandsAndFreesThem) {
  const long blocks = odrxLiveBlockCount();
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsOne"));
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsTwo"));
  m_stack->addCommand(OdString(L"CsGroupB"), OdString(L"CsThree"));
  // Shows that command records are counted on this heap; without it, the equality at the end could
  // hold without proving anything.
  EXPECT_GT(odrxLiveBlockCount(), blocks);
  m_stack->removeGroup(OdString(L"csgroupa"));
  EXPECT_FALSE(m_stack->hasGroup(OdString(L"CsGroupA")));
  EXPECT_TRUE(m_stack->lookupCmd(OdString(L"CsOne")).isNull());
  EXPECT_TRUE(m_stack->hasGroup(OdString(L"CsGroupB"))) << "other groups stay";
  m_stack->removeGroup(OdString(L"CsGroupB"));
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

TEST_F(CommandStackTest, RemovingAnUnknownOrEmptyGroupIsNoError) {
  // A module removes its group at unload even if it never added a command to it.
  EXPECT_NO_THROW(m_stack->removeGroup(OdString(L"VQNoteDbObject")));
  EXPECT_NO_THROW(m_stack->removeGroup(OdString()));
  EXPECT_EQ(m_stack->numGroups(), m_groups);
}

TEST_F(CommandStackTest, RemoveOneCommand) {
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsOne"));
  m_stack->addCommand(OdString(L"CsGroupA"), OdString(L"CsTwo"));
  EXPECT_TRUE(m_stack->removeCmd(OdString(L"CsGroupA"), OdString(L"CSONE")));
  // The name differs from the line before only in case, so false means the command is really gone.
  EXPECT_FALSE(m_stack->removeCmd(OdString(L"CsGroupA"), OdString(L"CsOne")));
  EXPECT_FALSE(m_stack->removeCmd(OdString(L"CsGroupB"), OdString(L"CsTwo")));
  EXPECT_EQ(m_stack->numCommands(OdString(L"CsGroupA")), 1);
}

TEST_F(CommandStackTest, CommandsWithAnActionRunAndRecordsRefuseToRun) {
  g_commandRuns = 0;
  // A new object already carries one reference. Attaching hands it to the smart pointer; the
  // adding form would leave one reference too many and the object would leak.
  m_stack->addCommand(OdEdCommandPtr(new OdRxObjectImpl<CsCountingCommand>, kOdRxObjAttach));
  OdEdCommandPtr counting = m_stack->lookupCmd(OdString(L"cscount"), OdString(L"CsGroupA"));
  ASSERT_FALSE(counting.isNull());
  EXPECT_EQ(counting->localName(), OdString(L"CsZaehlen"));
  counting->execute(nullptr);
  EXPECT_EQ(g_commandRuns, 1);

  m_stack->addCommand(OdString(L"CsGroupB"), OdString(L"CsRecord"));
  try {
    // The temporary smart pointer lives to the end of the statement, so the command stays
    // referenced while it runs.
    m_stack->lookupCmd(OdString(L"CsRecord"))->execute(nullptr);
    FAIL() << "no exception";
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotImplementedYet);
  }
}

}  // namespace
