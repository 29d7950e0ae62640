// Selection sets: crossing and window selections in user coordinates, set names and
// members, the pick-first set, and the failure answers for bad or freed names.
#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "DbEntityName.h"
#include "entities.h"
#include "host_fixture.h"

namespace {

// Runs selection queries over entities in the fixture's drawing and turns the answers into labels
// that tables can list. add notes each new id under its label; select makes a set, walks its
// members, looks the ids up in names and frees the set again. The tests further down call the set
// functions directly to check member order, the lifetime of names and the error answers. A set is
// known by an ads_name that the caller must free, and the count of live sets shows whether a query
// or a failed call left one behind.
class SelectionTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    registerHostTestClasses();
  }

  // A segment named by label; the table's expectations refer to labels.
  void add(const std::string& label, OdGePoint3d a, OdGePoint3d b) {
    // The id is the key, so two entities may share a label, but select would then report them as
    // one.
    names[addSegment(db.get(), a, b)] = label;
  }

  // Makes one query and returns the labels found, with the raw answer in result when that is
  // given. A failed query gives an empty result after checking that the set name was zeroed. The
  // returned labels are sorted and unique, so this cannot show the order of members.
  std::set<std::string> select(const OdChar* mode, OdGePoint3d c1, OdGePoint3d c2,
                               int* result = nullptr) {
    const double p1[3] = {c1.x, c1.y, c1.z};
    const double p2[3] = {c2.x, c2.y, c2.z};
    // Starts non-zero, so the zeros expected after a failure must have been written by yxedSSGet.
    ads_name ss = {1, 1};
    const int res = yxedSSGet(mode, p1, p2, nullptr, ss);
    if (result) *result = res;
    std::set<std::string> labels;
    if (res != RTNORM) {
      EXPECT_EQ(ss[0], 0);
      EXPECT_EQ(ss[1], 0);
      return labels;
    }
    // If the length call fails and writes nothing, the loop below runs zero times.
    OdInt32 n = -1;
    EXPECT_EQ(yxedSSLength(ss, &n), RTNORM);
    for (OdInt32 i = 0; i < n; ++i) {
      ads_name ent;
      EXPECT_EQ(yxedSSName(ss, i, ent), RTNORM);
      OdDbObjectId id;
      EXPECT_EQ(oddbGetObjectId(id, ent), eOk);
      // Looking up an unknown id with [] would add an empty label, so count comes first. The "?"
      // makes an entity without a label show up as a mismatch.
      labels.insert(names.count(id) ? names[id] : "?");
    }
    EXPECT_EQ(yxedSSFree(ss), RTNORM);
    return labels;
  }

  // Filled by add, and directly by tests that create their entities in another way.
  std::map<OdDbObjectId, std::string> names;
};

// A layout of five segments and windows against it.
struct WindowCase {
  const char* label;
  // "C" selects what the window touches, "W" only what lies wholly inside it.
  const OdChar* mode;
  OdGePoint3d c1, c2;     // user coordinates
  OdGePoint3d ucsOrigin;  // the UCS in force
  // The axes need not have unit length: the turned cases pass (1, 1, 0) and (-1, 1, 0) for 45
  // degrees.
  OdGeVector3d ucsX, ucsY;
  std::set<std::string> expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.label;
}

class WindowSelection : public SelectionTest, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    add("horizontal", {0, 0, 0}, {10, 0, 0});
    add("vertical", {20, -5, 0}, {20, 5, 0});
    add("diagonal", {30, 0, 0}, {40, 10, 0});
    // No window in the table comes near this one, so its label in a result means that the window
    // was ignored.
    add("far", {1000, 1000, 0}, {1001, 1001, 0});
    add("raised", {0, 20, 50}, {10, 20, 50});  // heights do not matter
  }
};

TEST_P(WindowSelection, SelectsTheExpectedEntities) {
  const WindowCase& c = GetParam();
  // Must come before the query, because the corners are read in the UCS in force at that moment.
  ASSERT_TRUE(vqHostSetUcs(db.get(), c.ucsOrigin, c.ucsX, c.ucsY));
  int res = 0;
  const std::set<std::string> got = select(c.mode, c.c1, c.c2, &res);
  EXPECT_EQ(got, c.expected);
  // A query that finds nothing is a failure with RTERROR, not a success with an empty set.
  EXPECT_EQ(res, c.expected.empty() ? RTERROR : RTNORM);
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

// In a case that uses this origin and both axes below, user and world coordinates are the same.
const OdGePoint3d O(0, 0, 0);
const OdGeVector3d X(1, 0, 0), Y(0, 1, 0);

// In "window_needs_whole" the window spans y -1 to 1, so the vertical segment, y -5 to 5, sticks
// out and is left out. For the corner cases, world x is (ux - uy) / 1.414 and y is (ux + uy) /
// 1.414. The gap diamond is centred on (41, -1) and reaches 1.5 along each axis; the corner (40,
// 0) is 1 + 1 = 2 away counted along the axes, so it misses. The hit diamond is centred on (40.5,
// -0.5), where the same sum is 1, so it overlaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSelection,
    ::testing::Values(
        WindowCase{"crossing_one_end", L"C", {-1, -1, 0}, {1, 1, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"crossing_middle_only", L"C", {4, -1, 0}, {6, 1, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"corners_swapped", L"C", {6, 1, 0}, {4, -1, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"lower_case_mode", L"c", {4, -1, 0}, {6, 1, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"touching_counts", L"C", {10, 0, 0}, {15, 3, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"just_missing", L"C", {10.001, -1, 0}, {15, 1, 0}, O, X, Y, {}},
        WindowCase{
            "crossing_two", L"C", {5, -1, 0}, {25, 1, 0}, O, X, Y, {"horizontal", "vertical"}},
        // Inside the diagonal's extents box but crossing it anyway: boxes are what counts.
        WindowCase{"inside_a_box", L"C", {31, 8, 0}, {32, 9, 0}, O, X, Y, {"diagonal"}},
        WindowCase{"heights_ignored", L"C", {4, 19, -100}, {6, 21, -100}, O, X, Y, {"raised"}},
        WindowCase{"nothing_there", L"C", {100, 100, 0}, {200, 200, 0}, O, X, Y, {}},
        WindowCase{"window_needs_whole", L"W", {-1, -1, 0}, {25, 1, 0}, O, X, Y, {"horizontal"}},
        WindowCase{"window_all_inside",
                   L"W",
                   {-1, -10, 0},
                   {41, 25, 0},
                   O,
                   X,
                   Y,
                   {"horizontal", "vertical", "diagonal", "raised"}},
        // In a moved UCS the window is given relative to its origin.
        WindowCase{"moved_ucs", L"C", {-21, -1, 0}, {-19, 1, 0}, {40, 0, 0}, X, Y, {"vertical"}},
        // A UCS turned by 45 degrees: user point (0, 10) is world (-7.07, 7.07), off every
        // segment; user (3.54, -3.54) is world (5, 0), on the horizontal one.
        WindowCase{"turned_ucs_off", L"C", {-1, 9, 0}, {1, 11, 0}, O, {1, 1, 0}, {-1, 1, 0}, {}},
        WindowCase{"turned_ucs_on",
                   L"C",
                   {3.3855, -3.6855, 0},
                   {3.6855, -3.3855, 0},
                   O,
                   {1, 1, 0},
                   {-1, 1, 0},
                   {"horizontal"}},
        // Turned windows near the corner (40, 0) of the diagonal's box: in the world they are
        // diamonds. The first one's own bounding box overlaps the box, the diamond does not;
        // the second one reaches into it.
        WindowCase{"turned_window_corner_gap",
                   L"C",
                   {27.2236, -30.7591, 0},
                   {29.3449, -28.6378, 0},
                   O,
                   {1, 1, 0},
                   {-1, 1, 0},
                   {}},
        WindowCase{"turned_window_corner_hit",
                   L"C",
                   {27.2236, -30.052, 0},
                   {29.3449, -27.9307, 0},
                   O,
                   {1, 1, 0},
                   {-1, 1, 0},
                   {"diagonal"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SelectionTest, OnlyTheCurrentSpaceIsSearched) {
  add("model", {0, 0, 0}, {1, 1, 0});
  HostTestSegmentPtr paper = HostTestSegment::createObject();
  paper->end = OdGePoint3d(1, 1, 0);
  const OdDbObjectId paperId = db->addEntity(paper.get(), db->getPaperSpaceId());
  paper.release();
  // This segment was not made through add, so its label is entered by hand.
  names[paperId] = "paper";
  EXPECT_EQ(select(L"C", {-1, -1, 0}, {2, 2, 0}), std::set<std::string>{"model"});
  // The window stays the same in both queries, so only the change of space can change the answer.
  ASSERT_EQ(db->setCurrentSpace(db->getPaperSpaceId()), eOk);
  EXPECT_EQ(select(L"C", {-1, -1, 0}, {2, 2, 0}), std::set<std::string>{"paper"});
}

TEST_F(SelectionTest, ErasedEntitiesAndEntitiesWithoutExtentsAreNotSelected) {
  add("kept", {0, 0, 0}, {1, 1, 0});
  // Has the same coordinates as the kept segment, so only its erasure can keep it out of the
  // result.
  const OdDbObjectId gone = addSegment(db.get(), {0, 0, 0}, {1, 1, 0});
  names[gone] = "erased";
  {
    // The inner block ends the life of this write pointer before the queries run.
    OdDbObjectPtr obj = gone.openObject(OdDb::kForWrite);
    ASSERT_FALSE(obj.isNull());
    ASSERT_EQ(obj->erase(), eOk);
  }
  // An empty point array leaves nothing to measure, so no window can find this entity.
  names[addPoints(db.get(), OdGePoint3dArray())] = "no_extents";
  EXPECT_EQ(select(L"C", {-1, -1, 0}, {2, 2, 0}), std::set<std::string>{"kept"});
  // Mode "X" does not go by extents, so it finds the entity without points that the crossing
  // window passed over. The erased one stays out even here.
  EXPECT_EQ(select(L"X", {}, {}), std::set<std::string>({"kept", "no_extents"}));
}

// An entity that reports no extents of its own is measured by what it draws: a crossing window
// over its text selects it, one beside the text does not.
TEST_F(SelectionTest, AnEntityWithoutExtentsOfItsOwnIsSelectedByWhatItDraws) {
  names[addLabel(db.get(), {100, 100, 0}, 10.0)] = "label";
  // "Label" at height 10 runs about 27 units to the right of x 100, 7.3 up from the baseline.
  EXPECT_EQ(select(L"C", {120, 103, 0}, {121, 104, 0}), std::set<std::string>{"label"});
  EXPECT_EQ(select(L"W", {99, 97, 0}, {130, 110, 0}), std::set<std::string>{"label"});
  // Both windows miss: 140 lies to the right of the text's end near 127, and 111 lies above its
  // top near 107.3.
  EXPECT_TRUE(select(L"C", {140, 103, 0}, {141, 104, 0}).empty());
  EXPECT_TRUE(select(L"C", {120, 111, 0}, {121, 112, 0}).empty());
}

TEST_F(SelectionTest, MembersComeInTheSpaceOrder) {
  std::vector<OdDbObjectId> ids;
  // Segment i runs from i to i + 0.5, so the five do not touch each other and all lie in the
  // window below. The ids are kept in the order of creation, which is the order expected of the
  // members.
  for (int i = 0; i < 5; ++i) ids.push_back(addSegment(db.get(), {i * 1.0, 0, 0}, {i + 0.5, 0, 0}));
  const double p1[3] = {-1, -1, 0}, p2[3] = {10, 1, 0};
  ads_name ss;
  ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTNORM);
  for (int i = 0; i < 5; ++i) {
    ads_name ent, expected;
    ASSERT_EQ(yxedSSName(ss, i, ent), RTNORM);
    ASSERT_EQ(oddbGetAdsName(expected, ids[static_cast<size_t>(i)]), eOk);
    EXPECT_EQ(ent[0], expected[0]);
    EXPECT_EQ(ent[1], expected[1]);
  }
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
}

TEST_F(SelectionTest, SetsHaveDistinctNamesAndLiveUntilFreed) {
  add("a", {0, 0, 0}, {1, 0, 0});
  const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
  ads_name s1, s2;
  ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, s1), RTNORM);
  ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, s2), RTNORM);
  // A name is both halves together, so two sets may agree in one of them. The same query made
  // twice must still give two sets.
  EXPECT_FALSE(s1[0] == s2[0] && s1[1] == s2[1]);
  EXPECT_EQ(vqHostLiveSelectionSets(), 2);
  // The first set is freed before the second is measured, to show that they do not depend on each
  // other.
  EXPECT_EQ(yxedSSFree(s1), RTNORM);
  OdInt32 n = 0;
  EXPECT_EQ(yxedSSLength(s2, &n), RTNORM);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(yxedSSFree(s2), RTNORM);
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

// Calls on names that do not name a live set.
struct BadNameCase {
  const char* label;
  int kind;  // 0 freed, 1 all zero, 2 never made, 3 an entity's name
};

// Test listings and failure messages show the case by its name.
void PrintTo(const BadNameCase& c, std::ostream* os) {
  *os << c.label;
}

class BadSetNames : public SelectionTest, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(BadSetNames, FailCleanly) {
  const OdDbObjectId id = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  // These zeros are the whole preparation for kind 1, whose case below changes nothing.
  ads_name ss = {0, 0};
  switch (GetParam().kind) {
    case 0: {
      const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
      ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTNORM);
      ASSERT_EQ(yxedSSFree(ss), RTNORM);
      break;
    }
    case 1:
      break;
    case 2:
      ss[0] = 0x53534554;
      ss[1] = 99999;
      break;
    case 3:
      ASSERT_EQ(oddbGetAdsName(ss, id), eOk);
      break;
  }
  // The odd start values must survive: length and member calls leave their results untouched on
  // failure, whereas yxedSSGet zeroes the set name.
  OdInt32 len = -5;
  EXPECT_EQ(yxedSSLength(ss, &len), RTERROR);
  EXPECT_EQ(len, -5);
  ads_name ent = {-5, -5};
  EXPECT_EQ(yxedSSName(ss, 0, ent), RTERROR);
  EXPECT_EQ(ent[0], -5);
  EXPECT_EQ(ent[1], -5);
  EXPECT_EQ(yxedSSFree(ss), RTERROR);
  // An all-zero name is left out here because yxedSSSetFirst takes it as a request to clear the
  // selection and answers RTNORM.
  if (GetParam().kind != 1) {
    // Making a bad name the pick-first set fails and leaves the pick-first set alone.
    vqHostSetPickFirst(OdArray<OdDbObjectId>{id});
    EXPECT_EQ(yxedSSSetFirst(ss, nullptr), RTERROR);
    // The one id put in just before is still there, so the failed call did not clear the
    // selection.
    EXPECT_EQ(vqHostPickFirst().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSetNames,
                         ::testing::Values(BadNameCase{"freed", 0}, BadNameCase{"all_zero", 1},
                                           BadNameCase{"never_made", 2},
                                           BadNameCase{"entity_name", 3}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SelectionTest, MemberIndexOutsideTheSetFails) {
  add("a", {0, 0, 0}, {1, 0, 0});
  const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
  ads_name ss, ent;
  ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTNORM);
  // The set has a single member, so 0 is the only valid index; one past the end and a negative one
  // both fail.
  EXPECT_EQ(yxedSSName(ss, 1, ent), RTERROR);
  EXPECT_EQ(yxedSSName(ss, -1, ent), RTERROR);
  // The set is live and the index valid, so RTREJ is the answer to the missing result pointer
  // alone.
  EXPECT_EQ(yxedSSName(ss, 0, nullptr), RTREJ);
  EXPECT_EQ(yxedSSLength(ss, nullptr), RTREJ);
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
}

struct SSGetFailureCase {
  const char* label;
  const OdChar* mode;
  // Only the second corner is replaced by null; the first is passed in every case.
  bool nullCorner;
  bool withFilter;
  int expected;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const SSGetFailureCase& c, std::ostream* os) {
  *os << c.label;
}

class SSGetFailures : public SelectionTest,
                      public ::testing::WithParamInterface<SSGetFailureCase> {};

TEST_P(SSGetFailures, MakeNoSet) {
  // The segment lies inside the window, so the query would find something if the bad argument were
  // let through.
  add("a", {0, 0, 0}, {1, 0, 0});
  const SSGetFailureCase& c = GetParam();
  const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
  resbuf filter{};
  filter.restype = 0;
  // Non-zero at first, so the zeros checked below show that a rejected call clears the name as
  // well.
  ads_name ss = {7, 7};
  EXPECT_EQ(
      yxedSSGet(c.mode, p1, c.nullCorner ? nullptr : p2, c.withFilter ? &filter : nullptr, ss),
      c.expected);
  EXPECT_EQ(ss[0], 0);
  EXPECT_EQ(ss[1], 0);
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

// "CP" starts with a valid letter and is still refused, so the mode is compared as a whole. The
// filter is refused for being there at all, although the call is otherwise valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SSGetFailures,
    ::testing::Values(SSGetFailureCase{"null_mode", nullptr, false, false, RTREJ},
                      SSGetFailureCase{"unknown_mode", L"Q", false, false, RTREJ},
                      SSGetFailureCase{"longer_mode", L"CP", false, false, RTREJ},
                      SSGetFailureCase{"missing_corner", L"C", true, false, RTREJ},
                      SSGetFailureCase{"filter_given", L"C", false, true, RTREJ}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SelectionTest, SSGetWithoutADrawingFails) {
  vqHostCloseDatabase();
  const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
  ads_name ss;
  EXPECT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTERROR);
  // Still without a drawing, yet the answer is RTREJ and not RTERROR: the missing result name is
  // noticed before the missing drawing.
  EXPECT_EQ(yxedSSGet(L"C", p1, p2, nullptr, nullptr), RTREJ);
}

// ---- the pick-first set -------------------------------------------------------------------

TEST_F(SelectionTest, PickFirstComesBackAsANewSetInABuffer) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  const OdDbObjectId b = addSegment(db.get(), {5, 0, 0}, {6, 0, 0});
  // Given in the reverse of the order of creation, so the check on the members shows that the
  // given order is kept.
  vqHostSetPickFirst(OdArray<OdDbObjectId>{b, a});
  // A made-up non-null pointer that is never followed; it shows that the call itself writes null
  // here.
  resbuf* gset = reinterpret_cast<resbuf*>(1);
  resbuf* pset = nullptr;
  ASSERT_EQ(yxedSSGetFirst(&gset, &pset), RTNORM);
  EXPECT_EQ(gset, nullptr);
  ASSERT_NE(pset, nullptr);
  EXPECT_EQ(pset->restype, RTPICKS);
  EXPECT_EQ(pset->rbnext, nullptr);
  // The name is copied out before the buffer is released, since pset must not be read afterwards.
  // The set outlives the buffer and is freed by its own call.
  ads_name ss = {pset->resval.rlname[0], pset->resval.rlname[1]};
  EXPECT_EQ(odutRelRb(pset), RTNORM);
  OdArray<OdDbObjectId> members;
  ASSERT_TRUE(vqHostSelectionMembers(ss, members));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0], b);
  EXPECT_EQ(members[1], a);
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
  // The pick-first set itself is not freed with the copy.
  EXPECT_EQ(vqHostPickFirst().size(), 2u);
}

TEST_F(SelectionTest, EmptyPickFirstGivesNoBuffer) {
  // Starts as a made-up pointer so that the null is seen to be written. The first result pointer
  // may be null when the caller does not want it.
  resbuf* pset = reinterpret_cast<resbuf*>(1);
  ASSERT_EQ(yxedSSGetFirst(nullptr, &pset), RTNORM);
  EXPECT_EQ(pset, nullptr);
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

TEST_F(SelectionTest, SetFirstMakesASetThePickFirstSelection) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  // Lies outside the window, so a pick-first selection of one member must have come from the set
  // and not from the whole drawing.
  addSegment(db.get(), {50, 0, 0}, {51, 0, 0});
  const double p1[3] = {-1, -1, 0}, p2[3] = {2, 1, 0};
  ads_name ss;
  ASSERT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTNORM);
  // Taken just before the change; the number must rise when the selection is replaced, and only
  // the rise is checked, not its size.
  const unsigned generation = vqHostPickFirstGeneration();
  ASSERT_EQ(yxedSSSetFirst(ss, nullptr), RTNORM);
  EXPECT_GT(vqHostPickFirstGeneration(), generation);
  ASSERT_EQ(yxedSSFree(ss), RTNORM);  // the pick-first set keeps its own copy
  const OdArray<OdDbObjectId> first = vqHostPickFirst();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], a);
  // "I" selects the pick-first set.
  ads_name again;
  ASSERT_EQ(yxedSSGet(L"I", nullptr, nullptr, nullptr, again), RTNORM);
  OdInt32 n = 0;
  EXPECT_EQ(yxedSSLength(again, &n), RTNORM);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(yxedSSFree(again), RTNORM);
  // An all-zero name or null clears it.
  const ads_name none = {0, 0};
  EXPECT_EQ(yxedSSSetFirst(none, nullptr), RTNORM);
  EXPECT_TRUE(vqHostPickFirst().empty());
  // Filled again, because the zero name has already emptied the selection and the effect of null
  // would not show.
  vqHostSetPickFirst(OdArray<OdDbObjectId>{a});
  EXPECT_EQ(yxedSSSetFirst(nullptr, nullptr), RTNORM);
  EXPECT_TRUE(vqHostPickFirst().empty());
}

TEST_F(SelectionTest, AddAndDeleteMembers) {
  const OdDbObjectId a = addSegment(db.get(), {0, 0, 0}, {1, 0, 0});
  const OdDbObjectId b = addSegment(db.get(), {5, 0, 0}, {6, 0, 0});
  ads_name ea, eb, ss;
  ASSERT_EQ(oddbGetAdsName(ea, a), eOk);
  ASSERT_EQ(oddbGetAdsName(eb, b), eOk);
  const ads_name none = {0, 0};
  // With an all-zero set name, yxedSSAdd makes a new set and writes its name to ss.
  ASSERT_EQ(yxedSSAdd(ea, none, ss), RTNORM);
  ads_name same;
  // With a live set name the entity joins that set, and the name handed back is the same one, so
  // there is still only one set to free.
  ASSERT_EQ(yxedSSAdd(eb, ss, same), RTNORM);
  EXPECT_EQ(same[1], ss[1]);
  ASSERT_EQ(yxedSSAdd(eb, ss, same), RTNORM);  // already there: kept once
  OdInt32 n = 0;
  yxedSSLength(ss, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(yxedSSDel(ea, ss), RTNORM);
  // The first call already took the entity out, and deleting something that is not a member is an
  // error.
  EXPECT_EQ(yxedSSDel(ea, ss), RTERROR);
  yxedSSLength(ss, &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(yxedSSFree(ss), RTNORM);
}

TEST_F(SelectionTest, ResultBuffersReleaseTheirStrings) {
  resbuf* head = yxutNewRb(RTSTR);
  ASSERT_NE(head, nullptr);
  // Room for three characters and the closing zero. The string goes with the buffer when that is
  // released, so the test does not free it.
  head->resval.rstring = static_cast<OdChar*>(std::malloc(4 * sizeof(OdChar)));
  std::wcscpy(head->resval.rstring, L"abc");
  // Linked behind the head, so releasing the head must cover both buffers.
  head->rbnext = yxutNewRb(RTSHORT);
  EXPECT_EQ(odutRelRb(head), RTNORM);  // the leak checker of a sanitizer run sees the rest
  EXPECT_EQ(odutRelRb(nullptr), RTNORM);
}

}  // namespace

namespace {

TEST_F(SelectionTest, CornersThatAreNotNumbersAreRejected) {
  add("a", {0, 0, 0}, {1, 0, 0});
  // One coordinate that is not a number is enough for RTREJ. Such a value compares false with
  // everything, so ordinary range comparisons cannot be relied on to notice it.
  const double p1[3] = {-1, -1, 0}, p2[3] = {NAN, 1, 0};
  ads_name ss = {3, 3};
  EXPECT_EQ(yxedSSGet(L"C", p1, p2, nullptr, ss), RTREJ);
  EXPECT_EQ(ss[0], 0);
  EXPECT_EQ(vqHostLiveSelectionSets(), 0);
}

}  // namespace
