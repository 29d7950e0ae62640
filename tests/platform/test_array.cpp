// OdArray: shared copy-on-write buffers, element lifetimes and the shared empty buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Ge/GePoint3d.h"
#include "OdArray.h"
#include "OdHeap.h"
#include "OdString.h"

namespace {

// Element that counts what happens to it, so tests can see every copy, move and destruction.
struct Counted {
  // Copy construction and copy assignment both add here, but assignment leaves constructions
  // alone, so copies can rise while live() stays level.
  static int copies;
  static int moves;
  static int constructions;  // every constructor, copies and moves included
  static int destructions;
  static void reset() { copies = moves = constructions = destructions = 0; }
  // Assignments count on neither side, so this is the number of elements that exist now,
  // moved-from ones included until they are destroyed.
  static int live() { return constructions - destructions; }

  int value = 0;

  Counted() { ++constructions; }
  Counted(int v) : value(v) { ++constructions; }  // NOLINT: implicit on purpose
  Counted(const Counted& o) : value(o.value) {
    ++copies;
    ++constructions;
  }
  // The source keeps its value, so a move shows only in the counters and not in the element moved
  // from.
  Counted(Counted&& o) noexcept : value(o.value) {
    ++moves;
    ++constructions;
  }
  // The target already exists and is reused, so constructions must not change here; counting it
  // would make live() report a leak.
  Counted& operator=(const Counted& o) {
    value = o.value;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&& o) noexcept {
    value = o.value;
    ++moves;
    return *this;
  }
  ~Counted() { ++destructions; }
  bool operator==(const Counted& o) const { return value == o.value; }
};
int Counted::copies = 0;
int Counted::moves = 0;
int Counted::constructions = 0;
int Counted::destructions = 0;

typedef OdArray<Counted> CountedArray;

// The const reference makes the loop use the const iterators. Taken by non-const reference, the
// loop would detach a shared array, and the pointer and isShared() checks that follow in the tests
// would then fail.
std::vector<int> values(const CountedArray& a) {
  std::vector<int> out;
  for (const Counted& c : a) out.push_back(c.value);
  return out;
}

// Element i holds the value i, so expected lists read 0 to n - 1. Building the array already runs
// the counters up, which is why tests that count copies or constructions zero the counter or take
// a snapshot after calling this.
CountedArray makeArray(int n) {
  CountedArray a;
  for (int i = 0; i < n; ++i) a.append(Counted(i));
  return a;
}

// Every test starts and ends with the same number of live heap blocks and live elements.
class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are static and would otherwise carry over from the test before.
    Counted::reset();
    // A baseline rather than zero: blocks that were live before the test are not the test's to
    // account for.
    m_blocks = odrxLiveBlockCount();
  }
  // Runs after the test body has returned, when its local arrays are already destroyed, so
  // whatever still counts here was not released.
  void TearDown() override {
    EXPECT_EQ(Counted::live(), 0) << "elements constructed but never destroyed";
    EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "array buffers leaked";
  }
  long m_blocks = 0;
};

}  // namespace

TEST_F(ArrayTest, EmptyArraysShareOneStaticBuffer) {
  CountedArray a, b;
  OdArray<OdString> s;
  EXPECT_EQ(static_cast<const void*>(a.getPtr()), static_cast<const void*>(b.getPtr()));
  // Arrays of different element types give the same address, so the empty buffer is one for all
  // these types, not one per type. The casts to const void* are what lets the unrelated pointers
  // be compared.
  EXPECT_EQ(static_cast<const void*>(a.getPtr()), static_cast<const void*>(s.getPtr()));
  EXPECT_EQ(odrxLiveBlockCount(), m_blocks) << "an empty array must not allocate";
  EXPECT_TRUE(a.isEmpty());
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.length(), 0u);
  EXPECT_EQ(a.physicalLength(), 0u);
  EXPECT_FALSE(a.isShared());
}

TEST_F(ArrayTest, CopiesOfEmptyArraysStayOnTheSharedBuffer) {
  const void* shared = CountedArray().getPtr();
  {
    // Two hundred arrays refer to the static buffer at once, and all of them are gone at the end
    // of this scope, before the next array is made. A release that freed the buffer would show in
    // that later array.
    std::vector<CountedArray> many(100);
    std::vector<CountedArray> copies(many.begin(), many.end());
    for (const auto& c : copies) EXPECT_EQ(static_cast<const void*>(c.getPtr()), shared);
  }
  // The shared buffer survives all those copies and destructions.
  CountedArray after;
  EXPECT_EQ(static_cast<const void*>(after.getPtr()), shared);
  EXPECT_EQ(after.length(), 0u);
}

TEST_F(ArrayTest, SettingPhysicalLengthToZeroReturnsToTheSharedBuffer) {
  CountedArray a = makeArray(3);
  a.setPhysicalLength(0);
  EXPECT_EQ(a.length(), 0u);
  EXPECT_EQ(static_cast<const void*>(a.getPtr()),
            static_cast<const void*>(CountedArray().getPtr()));
}

TEST_F(ArrayTest, CopyingSharesTheBufferAndCopiesNoElement) {
  CountedArray a = makeArray(5);
  Counted::copies = 0;
  // Taken after the array is built, so only constructions caused by sharing would show up as a
  // difference.
  const int constructedBefore = Counted::constructions;
  const long blocks = odrxLiveBlockCount();
  CountedArray b(a);
  CountedArray c;
  c = a;
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_EQ(Counted::constructions, constructedBefore);
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
  EXPECT_EQ(a.getPtr(), b.getPtr());
  EXPECT_EQ(a.getPtr(), c.getPtr());
  EXPECT_TRUE(a.isShared());
  // Three holders are cleared but the five elements exist once, so the total must rise by 5 and
  // not by 15. Destroying them falls to whichever holder lets go last.
  const int destroyedBefore = Counted::destructions;
  a.clear();
  b.clear();
  c.clear();
  EXPECT_EQ(Counted::destructions - destroyedBefore, 5) << "the shared elements are destroyed once";
}

TEST_F(ArrayTest, MutatingACopyCopiesEachElementOnceAndKeepsTheOriginal) {
  CountedArray a = makeArray(5);
  CountedArray b(a);
  Counted::copies = 0;
  // The non-const subscript has to detach before it hands out a writable reference: five elements,
  // five copies. The next write finds the buffer unshared and copies nothing.
  b[0].value = 100;
  EXPECT_EQ(Counted::copies, 5);
  b[1].value = 101;
  // The extra copy is the assignment of the passed value into slot 2, not a second detach.
  b.setAt(2, Counted(102));
  EXPECT_EQ(Counted::copies, 5 + 1) << "only the first mutation copies the buffer";
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(values(b), (std::vector<int>{100, 101, 102, 3, 4}));
  EXPECT_NE(a.getPtr(), b.getPtr());
  EXPECT_FALSE(a.isShared());
  EXPECT_FALSE(b.isShared());
}

struct MutationCase {
  // Becomes the suffix of the test's name, so it must be unique within the list and made of
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  // Receives an array of five elements, 0 to 4, whose buffer is shared with another array. The
  // reference is non-const, so calls such as at() or begin() inside pick the overload that can
  // write.
  std::function<void(CountedArray&)> mutate;
};

// Test listings and failure messages show the case by its name.
void PrintTo(const MutationCase& c, std::ostream* os) {
  *os << c.name;
}

// Deriving from ArrayTest gives each case the leak and lifetime checks in TearDown as well.
class ArrayMutation : public ArrayTest, public ::testing::WithParamInterface<MutationCase> {};

// A list handed out earlier keeps its contents whatever the other holder does.
TEST_P(ArrayMutation, DetachesFromTheSharedBuffer) {
  CountedArray handedOut = makeArray(5);
  // Kept to show that the untouched holder is not the one that moves: the array being changed has
  // to leave the shared buffer.
  const Counted* before = handedOut.getPtr();
  CountedArray mine(handedOut);
  GetParam().mutate(mine);
  EXPECT_EQ(values(handedOut), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(handedOut.getPtr(), before) << "the original buffer stays where it was";
  // Holds also for calls that change no value, such as reserve or setGrowLength, and for a result
  // on the static empty buffer.
  EXPECT_NE(static_cast<const void*>(mine.getPtr()), static_cast<const void*>(before));
  EXPECT_FALSE(handedOut.isShared());
  // The case that sets the physical length to zero ends on the static empty buffer, which reports
  // itself as not shared however many arrays use it.
  EXPECT_FALSE(mine.isShared());
}

INSTANTIATE_TEST_SUITE_P(
    EveryMutatingCall, ArrayMutation,
    ::testing::
        Values(
            MutationCase{"subscript", [](CountedArray& a) { a[1].value = -1; }},
            MutationCase{"at", [](CountedArray& a) { a.at(1).value = -1; }},
            MutationCase{"setAt", [](CountedArray& a) { a.setAt(1, Counted(-1)); }},
            MutationCase{"setAtWithOwnElement", [](CountedArray& a) { a.setAt(1, a.getAt(4)); }},
            MutationCase{"first", [](CountedArray& a) { a.first().value = -1; }},
            MutationCase{"last", [](CountedArray& a) { a.last().value = -1; }},
            MutationCase{"append", [](CountedArray& a) { a.append(Counted(9)); }},
            MutationCase{"appendOwnElement", [](CountedArray& a) { a.append(a.getAt(0)); }},
            MutationCase{"appendDefault", [](CountedArray& a) { a.append(); }},
            MutationCase{"appendArray", [](CountedArray& a) { a.append(makeArray(2)); }},
            MutationCase{"appendItself", [](CountedArray& a) { a.append(a); }},
            MutationCase{"pushBack", [](CountedArray& a) { a.push_back(Counted(9)); }},
            MutationCase{"emplaceBack", [](CountedArray& a) { a.emplace_back(9); }},
            MutationCase{"insertAtFront", [](CountedArray& a) { a.insertAt(0, Counted(9)); }},
            MutationCase{"insertAtEnd", [](CountedArray& a) { a.insertAt(5, Counted(9)); }},
            MutationCase{"removeAt", [](CountedArray& a) { a.removeAt(2); }},
            MutationCase{"removeFirst", [](CountedArray& a) { a.removeFirst(); }},
            MutationCase{"removeLast", [](CountedArray& a) { a.removeLast(); }},
            MutationCase{"removeValue", [](CountedArray& a) { a.remove(Counted(3)); }},
            MutationCase{"removeSubArray", [](CountedArray& a) { a.removeSubArray(1, 3); }},
            MutationCase{"removeAll", [](CountedArray& a) { a.removeAll(); }},
            MutationCase{"clear", [](CountedArray& a) { a.clear(); }},
            MutationCase{"resizeDown", [](CountedArray& a) { a.resize(2); }},
            MutationCase{"resizeUp", [](CountedArray& a) { a.resize(9); }},
            MutationCase{"resizeWithValue", [](CountedArray& a) { a.resize(9, Counted(7)); }},
            MutationCase{"setLogicalLength", [](CountedArray& a) { a.setLogicalLength(3); }},
            MutationCase{"setPhysicalLengthLarger",
                         [](CountedArray& a) { a.setPhysicalLength(50); }},
            MutationCase{"setPhysicalLengthSmaller",
                         [](CountedArray& a) { a.setPhysicalLength(2); }},
            MutationCase{"setPhysicalLengthZero", [](CountedArray& a) { a.setPhysicalLength(0); }},
            MutationCase{"reserve", [](CountedArray& a) { a.reserve(64); }},
            MutationCase{"asArrayPtr", [](CountedArray& a) { a.asArrayPtr()[0].value = -1; }},
            MutationCase{"begin", [](CountedArray& a) { a.begin()->value = -1; }},
            MutationCase{"end", [](CountedArray& a) { (a.end() - 1)->value = -1; }},
            MutationCase{
                "rangeFor",
                [](CountedArray& a) {
                  for (Counted& c : a) c.value *= 10;
                }},
            MutationCase{"swapElements", [](CountedArray& a) { a.swap(0, 4); }},
            MutationCase{"reverse", [](CountedArray& a) { a.reverse(); }},
            MutationCase{"erase", [](CountedArray& a) { a.erase(a.begin() + 1); }},
            MutationCase{"setGrowLength", [](CountedArray& a) { a.setGrowLength(100); }}),
    [](const ::testing::TestParamInfo<MutationCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ArrayTest, ConstAccessNeverCopies) {
  CountedArray a = makeArray(4);
  // The const is what the test depends on: through a non-const array the same subscripts and loops
  // would detach.
  const CountedArray b(a);
  Counted::copies = 0;
  int sum = 0;
  for (const Counted& c : b) sum += c.value;
  sum += b[0].value + b.at(1).value + b.getAt(2).value + b.first().value + b.last().value;
  sum += b.getPtr()[0].value + b.asArrayPtr()[0].value;
  CountedArray::size_type index = 0;
  // The search values are temporaries built from an int, which counts as a construction and not as
  // a copy.
  EXPECT_TRUE(b.find(Counted(2), index));
  EXPECT_TRUE(b.contains(Counted(3)));
  // The loop gives 0 + 1 + 2 + 3, the five accessors 0 + 1 + 2 + 0 + 3, and the two raw pointers 0
  // + 0, which makes 12.
  EXPECT_EQ(sum, 0 + 1 + 2 + 3 + 0 + 1 + 2 + 0 + 3 + 0 + 0);
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_EQ(a.getPtr(), b.getPtr());
}

TEST_F(ArrayTest, MutatingAnUnsharedArrayCopiesNothing) {
  CountedArray a = makeArray(4);
  // Done before the counter is zeroed, so whatever the reallocation costs is not counted.
  a.reserve(10);
  Counted::copies = 0;
  a[0].value = 9;
  a.asArrayPtr()[1].value = 8;
  for (Counted& c : a) c.value += 1;
  EXPECT_EQ(Counted::copies, 0);
  // Starting from 0, 1, 2, 3, the first two become 9 and 8, then the loop adds one to each.
  EXPECT_EQ(values(a), (std::vector<int>{10, 9, 3, 4}));
}

TEST_F(ArrayTest, MovingTransfersTheBufferAndLeavesTheEmptyOne) {
  CountedArray a = makeArray(3);
  const Counted* buffer = a.getPtr();
  const int constructedBefore = Counted::constructions;
  const int destroyedBefore = Counted::destructions;
  CountedArray b(std::move(a));
  EXPECT_EQ(b.getPtr(), buffer);
  EXPECT_EQ(a.length(), 0u);  // NOLINT: moved-from state is specified
  EXPECT_EQ(static_cast<const void*>(a.getPtr()),
            static_cast<const void*>(CountedArray().getPtr()));
  CountedArray c;
  c = std::move(b);
  EXPECT_EQ(c.getPtr(), buffer);
  EXPECT_EQ(Counted::constructions, constructedBefore);
  c.clear();
  EXPECT_EQ(Counted::destructions - destroyedBefore, 3);
}

TEST_F(ArrayTest, SelfAssignmentKeepsTheContents) {
  CountedArray a = makeArray(3);
  CountedArray& alias = a;
  // Both sides are the same object. An assignment that released its old buffer before taking the
  // new reference would destroy the elements it is about to share.
  a = alias;
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(a.isShared());
}

TEST_F(ArrayTest, AppendingAnOwnElementWhileGrowingKeepsItsValue) {
  OdArray<OdString> a;
  a.append(OdString(L"first element, long enough to live on the heap"));
  // The argument refers into the array's own buffer, so its value must be secured before that
  // buffer is released or moved.
  for (int i = 0; i < 40; ++i) a.append(a[0]);  // every append may move the buffer
  ASSERT_EQ(a.length(), 41u);
  for (const OdString& s : a) EXPECT_EQ(s, L"first element, long enough to live on the heap");
  // Here the elements shift to make room while the argument still refers to one of them. The old
  // last element goes from index 40 to 41, and the new first one must equal it.
  a.insertAt(0, a.last());
  EXPECT_EQ(a.length(), 42u);
  EXPECT_EQ(a[0], a[41]);
}

TEST_F(ArrayTest, InsertAndRemoveKeepTheOrder) {
  CountedArray a = makeArray(5);
  a.insertAt(2, Counted(20));
  a.insertAt(0, Counted(-1));
  // An index equal to the length is allowed and appends.
  a.insertAt(a.length(), Counted(99));
  EXPECT_EQ(values(a), (std::vector<int>{-1, 0, 1, 20, 2, 3, 4, 99}));
  // The element -1 at the front has pushed 20 from index 2 to index 3.
  a.removeAt(3);
  a.removeFirst();
  a.removeLast();
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(a.remove(Counted(2)));
  // The first call took the one element with the value 2, so there is nothing left to match.
  EXPECT_FALSE(a.remove(Counted(2)));
  EXPECT_EQ(values(a), (std::vector<int>{0, 1, 3, 4}));
  // Both bounds are inclusive: indexes 1 and 2 go, that is the values 1 and 3.
  a.removeSubArray(1, 2);
  EXPECT_EQ(values(a), (std::vector<int>{0, 4}));
  a.erase(a.begin(), a.end());
  EXPECT_TRUE(a.isEmpty());
}

TEST_F(ArrayTest, RemovingDestroysTheRemovedElements) {
  CountedArray a = makeArray(6);
  const int liveBefore = Counted::live();
  a.removeAt(0);
  a.removeLast();
  // Inclusive bounds again, so this removes two elements; with the two single removals before it
  // that makes four, and two remain for setLogicalLength(0).
  a.removeSubArray(0, 1);
  EXPECT_EQ(Counted::live(), liveBefore - 4);
  a.setLogicalLength(0);
  EXPECT_EQ(Counted::live(), liveBefore - 6);
}

TEST_F(ArrayTest, LengthsAndResizing) {
  CountedArray a;
  a.resize(3);
  EXPECT_EQ(values(a), (std::vector<int>{0, 0, 0}));
  // The value fills only the new places 3 and 4; the existing zeros stay.
  a.resize(5, Counted(7));
  EXPECT_EQ(values(a), (std::vector<int>{0, 0, 0, 7, 7}));
  a.setLogicalLength(2);
  EXPECT_EQ(a.logicalLength(), 2u);
  // Shortening the logical length keeps the room, whereas setPhysicalLength below sets it exactly.
  EXPECT_GE(a.physicalLength(), 5u);
  a.setPhysicalLength(1);
  EXPECT_EQ(a.physicalLength(), 1u);
  EXPECT_EQ(a.length(), 1u) << "a shorter room drops the tail";
  a.reserve(30);
  EXPECT_EQ(a.physicalLength(), 30u);
  EXPECT_EQ(a.length(), 1u);
  a.reserve(2);
  EXPECT_EQ(a.physicalLength(), 30u) << "reserve never shrinks";
}

TEST_F(ArrayTest, ConstructorReservesRoomAndGrowLength) {
  CountedArray a(10, 20);
  EXPECT_EQ(a.length(), 0u);
  EXPECT_EQ(a.physicalLength(), 10u);
  EXPECT_EQ(a.growLength(), 20);
  // The eleventh element no longer fits in ten places. The room then becomes 20, one whole grow
  // length, and not 10 + 20 = 30.
  for (int i = 0; i < 11; ++i) a.append(Counted(i));
  EXPECT_EQ(a.physicalLength(), 20u) << "the room grows by the grow length";
}

TEST_F(ArrayTest, AppendReturnsTheIndex) {
  CountedArray a;
  EXPECT_EQ(a.append(Counted(5)), 0u);
  EXPECT_EQ(a.append(Counted(6)), 1u);
  EXPECT_EQ(a.append(Counted(7)), 2u);
}

TEST_F(ArrayTest, AppendingManyElementsMovesEachOnlyAFewTimes) {
  const int n = 20000;
  CountedArray a;
  for (int i = 0; i < n; ++i) a.append(Counted(i));
  ASSERT_EQ(a.length(), static_cast<unsigned>(n));
  EXPECT_EQ(a[n - 1].value, n - 1);
  // Geometric growth: the moves caused by reallocations add up to a small multiple of n.
  EXPECT_LT(Counted::moves, 4 * n);
  EXPECT_EQ(Counted::copies, 0) << "temporaries are moved in, never copied";
}

// Plain data grows by reallocating its own buffer: one block throughout, every value kept, and
// a copy taken along the way keeps the values it had (its buffer is shared, so it is copied,
// not reallocated).
TEST_F(ArrayTest, PlainDataGrowsInItsOwnBlockAndASharedBufferIsStillCopied) {
  // Hides the helper function values() inside this test.
  OdArray<double> values;
  OdArray<double> early;
  for (int i = 0; i < 200000; ++i) {
    values.append(i * 0.5);
    // Shares the buffer at 1001 elements. The append of the next round must detach instead of
    // reallocating, or early would be left pointing at a block that has moved.
    if (i == 1000) early = values;
    if (i == 5000) {
      EXPECT_EQ(odrxLiveBlockCount(), m_blocks + 2) << "the early copy has one, values one";
    }
  }
  ASSERT_EQ(values.size(), 200000u);
  for (unsigned i = 0; i < values.size(); i += 997) ASSERT_EQ(values[i], i * 0.5) << i;
  EXPECT_EQ(values[199999], 199999 * 0.5);
  ASSERT_EQ(early.size(), 1001u);
  EXPECT_EQ(early[1000], 500.0);
  EXPECT_FALSE(early.isShared());
  EXPECT_EQ(odrxLiveBlockCount(), m_blocks + 2);
}

TEST_F(ArrayTest, OutOfRangeAccessThrows) {
  CountedArray a = makeArray(2);
  // Refers to the same array, so the const overloads are checked for range as well as the
  // non-const ones.
  const CountedArray& c = a;
  CountedArray empty;
  EXPECT_THROW(a[2], std::out_of_range);
  EXPECT_THROW(c[2], std::out_of_range);
  EXPECT_THROW(a.at(5), std::out_of_range);
  EXPECT_THROW(c.getAt(2), std::out_of_range);
  EXPECT_THROW(a.setAt(2, Counted(1)), std::out_of_range);
  EXPECT_THROW(a.removeAt(2), std::out_of_range);
  // Index 2 equals the length and would be accepted; 3 is the first index refused.
  EXPECT_THROW(a.insertAt(3, Counted(1)), std::out_of_range);
  EXPECT_THROW(empty.first(), std::out_of_range);
  EXPECT_THROW(empty.last(), std::out_of_range);
  EXPECT_THROW(empty.removeLast(), std::out_of_range);
  EXPECT_EQ(values(a), (std::vector<int>{0, 1})) << "a refused call changes nothing";
}

TEST_F(ArrayTest, EqualityComparesContents) {
  CountedArray a = makeArray(3);
  CountedArray b = makeArray(3);
  // The buffers differ, so the equality that follows must come from comparing elements.
  EXPECT_NE(a.getPtr(), b.getPtr());
  EXPECT_TRUE(a == b);
  b[2].value = 5;
  EXPECT_TRUE(a != b);
  // The lengths are now 3 and 2, so the arrays differ although the elements they have in common
  // match.
  b.removeLast();
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(CountedArray() == CountedArray());
}

TEST_F(ArrayTest, FindAndContainsHonourTheStartIndex) {
  CountedArray a;
  for (int v : {4, 7, 4, 9}) a.append(Counted(v));
  // Not a valid index here, so a search that writes to it without a match is noticed.
  CountedArray::size_type index = 99;
  EXPECT_TRUE(a.find(Counted(4), index));
  EXPECT_EQ(index, 0u);
  // Starting at 1 skips the match at index 0 and finds the second 4. The index found counts from
  // the start of the array, not from the start position.
  EXPECT_TRUE(a.find(Counted(4), index, 1));
  EXPECT_EQ(index, 2u);
  index = 99;
  EXPECT_FALSE(a.find(Counted(4), index, 3));
  EXPECT_EQ(index, 99u) << "the index is left alone when nothing is found";
  EXPECT_TRUE(a.contains(Counted(9)));
  // The 7 is at index 1, before the start position.
  EXPECT_FALSE(a.contains(Counted(7), 2));
}

TEST_F(ArrayTest, NestedArraysAreCopiedOnWriteAtEachLevel) {
  OdArray<OdArray<OdGePoint3d>> outlines;
  OdGePoint3dArray square;
  square.append(OdGePoint3d(0, 0, 0));
  square.append(OdGePoint3d(1, 0, 0));
  square.append(OdGePoint3d(1, 1, 0));
  outlines.append(square);
  outlines.append(square);
  EXPECT_EQ(outlines[0].getPtr(), square.getPtr()) << "the inner buffer is shared";

  OdArray<OdArray<OdGePoint3d>> copy(outlines);
  // Detaches twice: the first subscript gives copy its own outer buffer, whose inner arrays still
  // share their points, and the second gives copy[0] its own points. copy[1] is not touched.
  copy[0][1].x = 5.0;
  // Reads go through const references: a non-const subscript would itself detach.
  const auto& constCopy = copy;
  const auto& constOutlines = outlines;
  const OdGePoint3dArray& constSquare = square;
  EXPECT_EQ(constCopy[0][1].x, 5.0);
  EXPECT_EQ(constOutlines[0][1].x, 1.0);
  EXPECT_EQ(constSquare[1].x, 1.0);
  EXPECT_EQ(constCopy[1].getPtr(), constSquare.getPtr()) << "untouched inner arrays stay shared";
}

TEST_F(ArrayTest, StringElementsAreFreedWithTheArray) {
  {
    OdArray<OdString> names;
    for (int i = 0; i < 100; ++i)
      names.append(OdString(L"a fairly long name for the heap ") + OdString(L'x', i));
    OdArray<OdString> other(names);
    other[3] = L"changed";
    EXPECT_EQ(names[3], OdString(L"a fairly long name for the heap ") + OdString(L'x', 3));
    other.removeAll();
    names.setLogicalLength(10);
  }
  // TearDown checks the heap count.
}

TEST_F(ArrayTest, InitializerListAndAssign) {
  OdArray<int> a{3, 1, 4, 1, 5};
  EXPECT_EQ(a.length(), 5u);
  EXPECT_EQ(a[2], 4);
  const int raw[] = {9, 8};
  // Replaces the five old elements instead of adding to them; the end pointer is exclusive.
  a.assign(raw, raw + 2);
  EXPECT_EQ(a, (OdArray<int>{9, 8}));
}

TEST_F(ArrayTest, ConcurrentCopiesKeepTheReferenceCountRight) {
  OdArray<OdString> shared;
  for (int i = 0; i < 16; ++i) shared.append(OdString(L"element number ") + OdString(L'#', i + 1));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads only read the shared array, but each copy and each destruction changes the
    // reference count of its buffer. A lost update would leave the count too high, seen as
    // isShared() at the end, or too low, freeing the buffer while it is in use.
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        OdArray<OdString> copy(shared);
        OdArray<OdString> again = copy;
        if (again.length() != 16) std::abort();
      }
    });
  }
  // All threads must have finished before the count is examined and before the array they refer to
  // goes out of scope.
  for (auto& th : threads) th.join();
  EXPECT_FALSE(shared.isShared()) << "every copy released its reference";
}

namespace {

// Element whose copy constructor fails once a budget of copies is used up.
struct Fragile {
  static int budget;  // copies still allowed; negative: unlimited
  static int live;
  int value;
  explicit Fragile(int v) : value(v) { ++live; }
  // The check comes before live is raised: a constructor that throws gets no matching destructor
  // call, so counting first would leave live one too high. Declaring this constructor also means
  // there is no move constructor, so moving an element copies it and uses up budget.
  Fragile(const Fragile& o) : value(o.value) {
    if (budget == 0) throw std::runtime_error("copy refused");
    if (budget > 0) --budget;
    ++live;
  }
  // Assignment neither uses budget nor fails; only copy construction does.
  Fragile& operator=(const Fragile&) = default;
  ~Fragile() { --live; }
};
int Fragile::budget = -1;
int Fragile::live = 0;

}  // namespace

TEST(ArrayExceptions, FailedCopyOfASharedBufferLeavesBothArraysIntact) {
  // Taken outside the inner scope, so both arrays are destroyed before the final comparison. These
  // tests do not use the ArrayTest fixture and do its leak checks themselves.
  const long blocks = odrxLiveBlockCount();
  {
    OdArray<Fragile> a;
    for (int i = 0; i < 6; ++i) a.append(Fragile(i));
    OdArray<Fragile> b(a);
    const int liveBefore = Fragile::live;
    Fragile::budget = 3;  // the detach copies three elements, then fails
    EXPECT_THROW(b.setAt(0, Fragile(9)), std::runtime_error);
    // The budget is static and must be lifted before the next copy, here the repeated setAt and
    // otherwise the tests that follow.
    Fragile::budget = -1;
    EXPECT_EQ(Fragile::live, liveBefore) << "the partly built copy was destroyed";
    EXPECT_EQ(a.getPtr(), b.getPtr()) << "b still shares the old buffer";
    EXPECT_EQ(b.getAt(5).value, 5);
    // The same call succeeds now, which shows that the failed attempt left b usable, and it
    // detaches b while a keeps its 0.
    b.setAt(0, Fragile(9));
    EXPECT_EQ(b.getAt(0).value, 9);
    EXPECT_EQ(a.getAt(0).value, 0);
  }
  EXPECT_EQ(Fragile::live, 0);
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

TEST(ArrayExceptions, FailedFillLeavesTheArrayAsBefore) {
  const long blocks = odrxLiveBlockCount();
  {
    OdArray<Fragile> a;
    a.append(Fragile(1));
    const int liveBefore = Fragile::live;
    // The resize needs nine new elements, so two copies cannot be enough, and whatever was built
    // until then has to be destroyed again.
    Fragile::budget = 2;
    EXPECT_THROW(a.resize(10, Fragile(7)), std::runtime_error);
    Fragile::budget = -1;
    EXPECT_EQ(a.length(), 1u);
    EXPECT_EQ(Fragile::live, liveBefore);
  }
  EXPECT_EQ(Fragile::live, 0);
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}

TEST(ArrayExceptions, FailedGrowthKeepsTheElements) {
  const long blocks = odrxLiveBlockCount();
  {
    // Room for exactly two, so the third append has to grow.
    OdArray<Fragile> a(2);
    a.append(Fragile(1));
    a.append(Fragile(2));
    ASSERT_EQ(a.physicalLength(), 2u);
    const Fragile* before = a.getPtr();
    Fragile::budget = 2;  // the new element and the first moved one, then the growth fails
    EXPECT_THROW(a.append(Fragile(3)), std::runtime_error);
    Fragile::budget = -1;
    // The old buffer may be given up only once the new one is complete; that is what keeps both
    // elements here after the failure.
    EXPECT_EQ(a.getPtr(), before);
    ASSERT_EQ(a.length(), 2u);
    EXPECT_EQ(a.getAt(0).value, 1);
    EXPECT_EQ(a.getAt(1).value, 2);
  }
  EXPECT_EQ(Fragile::live, 0);
  EXPECT_EQ(odrxLiveBlockCount(), blocks);
}
