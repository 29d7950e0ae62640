// System variables: typed values, case-insensitive names, failure answers that write nothing.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ostream>

#include "host_fixture.h"

namespace {

// Drives yxedGetVar and yxedSetVar through a resbuf, whose restype tells which member of resval
// carries the value: a short, a 3D point or a string. A write is proved by reading the variable
// back, often under another spelling of its name. A failed read is checked against a byte pattern
// laid down before the call, a failed write by reading variables before and after it. The values
// live in the host and not in the test object, so a test that expects a default needs a host with
// no earlier write left in it.
class SysVarTest : public HostFixture {};

// A buffer filled with a pattern, to prove that a failed call wrote nothing into it.
resbuf sentinelBuffer() {
  // memset also reaches padding and the parts of resval that a given type does not use. That
  // matters because untouched() compares the whole object and not field by field.
  resbuf rb;
  std::memset(&rb, 0xA5, sizeof rb);
  return rb;
}

// Even a restype or rbnext written on a failure path makes this false, not only a changed value.
bool untouched(const resbuf& rb) {
  const resbuf ref = sentinelBuffer();
  return std::memcmp(&rb, &ref, sizeof rb) == 0;
}

// The braces zero the rest of the buffer, so rbnext is null and no stray data travels with the
// value.
resbuf shortValue(OdInt16 v) {
  resbuf rb{};
  rb.restype = RTSHORT;
  rb.resval.rint = v;
  return rb;
}

// The tag is RT3DPOINT; a case that needs another point type overwrites restype afterwards.
resbuf pointValue(double x, double y, double z) {
  resbuf rb{};
  rb.restype = RT3DPOINT;
  rb.resval.rpoint[0] = x;
  rb.resval.rpoint[1] = y;
  rb.resval.rpoint[2] = z;
  return rb;
}

// Keeps the pointer and copies nothing, so the text must outlive the resbuf. Null is let through
// for the null_string case.
resbuf textValue(OdChar* text) {
  resbuf rb{};
  rb.restype = RTSTR;
  rb.resval.rstring = text;
  return rb;
}

struct ShortDefaultCase {
  // Becomes part of the generated test name, so it must be unique within its list and hold only
  // letters, digits and underscores.
  const char* label;
  const OdChar* name;
  OdInt16 expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const ShortDefaultCase& c, std::ostream* os) {
  *os << c.label;
}

class ShortDefaults : public SysVarTest, public ::testing::WithParamInterface<ShortDefaultCase> {};

TEST_P(ShortDefaults, ReadsTheDefaultAsA16BitInteger) {
  // Starting from the pattern means that type, value and rbnext must each be written by the call.
  // With a zeroed buffer, the null rbnext would prove nothing.
  resbuf rb = sentinelBuffer();
  ASSERT_EQ(yxedGetVar(GetParam().name, &rb), RTNORM);
  EXPECT_EQ(rb.restype, RTSHORT);
  EXPECT_EQ(rb.resval.rint, GetParam().expected);
  EXPECT_EQ(rb.rbnext, nullptr);
}

// Three spellings of one name must reach the same value, 3. GRIPSIZE expects 5, so an answer that
// ignores the name cannot pass.
INSTANTIATE_TEST_SUITE_P(Names, ShortDefaults,
                         ::testing::Values(ShortDefaultCase{"upper", L"PICKBOX", 3},
                                           ShortDefaultCase{"lower", L"pickbox", 3},
                                           ShortDefaultCase{"mixed", L"PickBox", 3},
                                           ShortDefaultCase{"gripsize", L"GRIPSIZE", 5}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SysVarTest, ViewdirDefaultsToTheZAxisUnderAnyCase) {
  for (const OdChar* name : {L"viewdir", L"VIEWDIR", L"ViewDir"}) {
    // Refilled on each turn, so one spelling cannot pass on the values left by the one before.
    resbuf rb = sentinelBuffer();
    ASSERT_EQ(yxedGetVar(name, &rb), RTNORM);
    EXPECT_EQ(rb.restype, RT3DPOINT);
    EXPECT_EQ(rb.resval.rpoint[0], 0.0);
    EXPECT_EQ(rb.resval.rpoint[1], 0.0);
    EXPECT_EQ(rb.resval.rpoint[2], 1.0);
  }
}

TEST_F(SysVarTest, CmdnamesIsAMallocCopyThatTheCallerFrees) {
  vqHostSetCommandNames(L"vqnoterect'zoom");
  resbuf a{}, b{};
  // Both reads happen before either string is freed. If the first were freed earlier, the second
  // could get the same address and the comparison of pointers would mean nothing.
  ASSERT_EQ(yxedGetVar(L"CMDNAMES", &a), RTNORM);
  ASSERT_EQ(yxedGetVar(L"cmdnames", &b), RTNORM);
  ASSERT_EQ(a.restype, RTSTR);
  ASSERT_NE(a.resval.rstring, nullptr);
  EXPECT_STREQ(a.resval.rstring, L"vqnoterect'zoom");
  // Every read is its own copy.
  EXPECT_NE(a.resval.rstring, b.resval.rstring);
  // Changing one copy must not show in the other.
  a.resval.rstring[0] = L'X';
  EXPECT_STREQ(b.resval.rstring, L"vqnoterect'zoom");
  // The strings come from malloc, so they go back through std::free, once for each successful
  // read.
  std::free(a.resval.rstring);
  std::free(b.resval.rstring);
}

TEST_F(SysVarTest, CmdnamesIsEmptyWhenNoCommandRuns) {
  resbuf rb{};
  ASSERT_EQ(yxedGetVar(L"CMDNAMES", &rb), RTNORM);
  // With no command the answer is still an allocated string, holding just the terminator, so
  // callers free it in the same way.
  ASSERT_NE(rb.resval.rstring, nullptr);
  EXPECT_STREQ(rb.resval.rstring, L"");
  std::free(rb.resval.rstring);
}

TEST_F(SysVarTest, WrittenValuesReadBack) {
  resbuf v = shortValue(10);
  ASSERT_EQ(yxedSetVar(L"pickbox", &v), RTNORM);
  resbuf rb{};
  ASSERT_EQ(yxedGetVar(L"PICKBOX", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, 10);

  // (1, 1, 1) is not of unit length, and it must read back as exactly 1.0 each. Normalising on the
  // way in would give about 0.577.
  resbuf dir = pointValue(1, 1, 1);
  ASSERT_EQ(yxedSetVar(L"VIEWDIR", &dir), RTNORM);
  ASSERT_EQ(yxedGetVar(L"viewdir", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rpoint[0], 1.0);
  EXPECT_EQ(rb.resval.rpoint[1], 1.0);
  EXPECT_EQ(rb.resval.rpoint[2], 1.0);
  // The view direction is the view's own.
  EXPECT_EQ(vqHostGetView().direction, OdGeVector3d(1, 1, 1));

  // A local array, because rstring points to writable text. The read must return another address,
  // or the free below would be handed stack memory.
  OdChar text[] = L"LINE";
  resbuf names = textValue(text);
  ASSERT_EQ(yxedSetVar(L"CMDNAMES", &names), RTNORM);
  ASSERT_EQ(yxedGetVar(L"CMDNAMES", &rb), RTNORM);
  EXPECT_STREQ(rb.resval.rstring, L"LINE");
  EXPECT_NE(rb.resval.rstring, text);
  std::free(rb.resval.rstring);
}

TEST_F(SysVarTest, ResetRestoresTheDefaults) {
  // 20 differs from the default 3, so a reset that left the variable alone would show.
  resbuf v = shortValue(20);
  ASSERT_EQ(yxedSetVar(L"PICKBOX", &v), RTNORM);
  vqHostReset();
  resbuf rb{};
  ASSERT_EQ(yxedGetVar(L"PICKBOX", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, 3);
}

// Reads that fail: nothing is written into the caller's buffer.
struct GetFailureCase {
  const char* label;
  const OdChar* name;
  int expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const GetFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class GetFailures : public SysVarTest, public ::testing::WithParamInterface<GetFailureCase> {};

TEST_P(GetFailures, AnswerAFailureAndWriteNothing) {
  resbuf rb = sentinelBuffer();
  // EXPECT and not ASSERT, so the buffer is still checked when the code is wrong.
  EXPECT_EQ(yxedGetVar(GetParam().name, &rb), GetParam().expected);
  EXPECT_TRUE(untouched(rb));
}

// PICK and PICKBOXES show that a name must match in full, neither cut short nor extended. An empty
// name counts as unknown and gives RTERROR; a null pointer gives RTREJ.
INSTANTIATE_TEST_SUITE_P(Cases, GetFailures,
                         ::testing::Values(GetFailureCase{"unknown", L"NOSUCHVAR", RTERROR},
                                           GetFailureCase{"empty", L"", RTERROR},
                                           GetFailureCase{"prefix", L"PICK", RTERROR},
                                           GetFailureCase{"longer", L"PICKBOXES", RTERROR},
                                           GetFailureCase{"null_name", nullptr, RTREJ}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SysVarTest, GetWithoutABufferIsRejected) {
  EXPECT_EQ(yxedGetVar(L"PICKBOX", nullptr), RTREJ);
}

// Writes that fail: the variable keeps its value.
struct SetFailureCase {
  const char* label;
  const OdChar* name;
  // Held by value and kept until the case runs, so any text it points to would have to live as
  // long.
  resbuf value;
  int expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const SetFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class SetFailures : public SysVarTest, public ::testing::WithParamInterface<SetFailureCase> {};

TEST_P(SetFailures, AnswerAFailureAndChangeNothing) {
  // One variable of each type is recorded, because a refused write must leave the others alone as
  // well as the one it names.
  resbuf before[3] = {};
  ASSERT_EQ(yxedGetVar(L"PICKBOX", &before[0]), RTNORM);
  ASSERT_EQ(yxedGetVar(L"VIEWDIR", &before[1]), RTNORM);
  ASSERT_EQ(yxedGetVar(L"CMDNAMES", &before[2]), RTNORM);

  EXPECT_EQ(yxedSetVar(GetParam().name, &GetParam().value), GetParam().expected);

  resbuf after[3] = {};
  ASSERT_EQ(yxedGetVar(L"PICKBOX", &after[0]), RTNORM);
  ASSERT_EQ(yxedGetVar(L"VIEWDIR", &after[1]), RTNORM);
  ASSERT_EQ(yxedGetVar(L"CMDNAMES", &after[2]), RTNORM);
  EXPECT_EQ(after[0].resval.rint, before[0].resval.rint);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after[1].resval.rpoint[i], before[1].resval.rpoint[i]);
  // Compares text, since each read returns a new copy at its own address.
  EXPECT_STREQ(after[2].resval.rstring, before[2].resval.rstring);
  std::free(before[2].resval.rstring);
  std::free(after[2].resval.rstring);
}

// Only the unknown name gives RTERROR; a null name, a wrong type and an unacceptable value all
// give RTREJ.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetFailures,
    ::testing::Values(SetFailureCase{"unknown_name", L"NOSUCHVAR", shortValue(4), RTERROR},
                      SetFailureCase{"null_name", nullptr, shortValue(4), RTREJ},
                      SetFailureCase{"point_into_short", L"PICKBOX", pointValue(1, 2, 3), RTREJ},
                      SetFailureCase{"short_into_point", L"viewdir", shortValue(1), RTREJ},
                      SetFailureCase{"short_into_string", L"CMDNAMES", shortValue(1), RTREJ},
                      SetFailureCase{"2d_point_into_3d_point", L"viewdir",
                                     [] {
                                       // (1, 0, 0) would do as a direction, so only the RTPOINT
                                       // tag can cause the refusal.
                                       resbuf rb = pointValue(1, 0, 0);
                                       rb.restype = RTPOINT;
                                       return rb;
                                     }(),
                                     RTREJ},
                      SetFailureCase{"negative_pickbox", L"PICKBOX", shortValue(-1), RTREJ},
                      SetFailureCase{"zero_view_direction", L"viewdir", pointValue(0, 0, 0), RTREJ},
                      SetFailureCase{"null_string", L"CMDNAMES", textValue(nullptr), RTREJ}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SysVarTest, SetWithoutAValueIsRejected) {
  EXPECT_EQ(yxedSetVar(L"PICKBOX", nullptr), RTREJ);
}

TEST_F(SysVarTest, PickboxAcceptsZero) {
  // The lower edge of the range: 0 is stored, while -1 is refused in the negative_pickbox case.
  resbuf v = shortValue(0);
  ASSERT_EQ(yxedSetVar(L"PICKBOX", &v), RTNORM);
  resbuf rb{};
  ASSERT_EQ(yxedGetVar(L"PICKBOX", &rb), RTNORM);
  EXPECT_EQ(rb.resval.rint, 0);
}

}  // namespace
