#include "support/vq_string.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "case_name.h"

namespace {

// Constructing a string and copying the text given to add both report through set, so their
// failures carry this message too.
const std::u16string kSetFailure = u"ERROR ('vq_string::set(..)'): not enough memory";
const std::u16string kAddFailure = u"ERROR ('vq_string::add()'): not enough memory";

// Parentheses are needed: braces would take count and unit as a list of two characters.
std::u16string Units(int count, char16_t unit = u'a') { return std::u16string(count, unit); }

// The state a string must be in when it has no storage.
void ExpectNoStorage(const vq_string& s) {
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(0, s.length());
  EXPECT_EQ(0, s.capacity());
  ASSERT_NE(nullptr, s.get());
  EXPECT_EQ(u'\0', s.get()[0]);
}

void ExpectText(const std::u16string& expected, const vq_string& s) {
  EXPECT_EQ(expected, std::u16string(s.get()));
  EXPECT_EQ(static_cast<int32_t>(expected.size()), s.length());
  // The capacity includes the terminating zero, so a text as long as the capacity does not fit.
  EXPECT_LT(s.length(), s.capacity());
}

class VqStringTest : public ::testing::Test {
 protected:
  AllocationWatch allocations_;
  LogCapture log_;
};

TEST_F(VqStringTest, NewStringHasNoStorageAndGivesTheStaticEmptyText) {
  vq_string s;
  ExpectNoStorage(s);
  vq_string other;
  EXPECT_EQ(s.get(), other.get());
  EXPECT_TRUE(allocations_.Requested().empty());
}

TEST_F(VqStringTest, NullOrEmptySourcesGiveNoStorage) {
  const vq_string from_null(nullptr);
  const vq_string from_empty(u"");
  const vq_string copy_of_empty(from_empty);
  vq_string assigned(u"abc");
  assigned = from_empty;
  allocations_.Clear();
  vq_string with_count(u"abc");
  with_count.set(u"abc", 0);
  vq_string negative(u"abc");
  negative.set(u"abc", -4);
  vq_string null_with_count(u"abc");
  null_with_count.set(nullptr, 3);
  for (const vq_string* s : std::initializer_list<const vq_string*>{
           &from_null, &from_empty, &copy_of_empty, &assigned, &with_count, &negative, &null_with_count}) {
    ExpectNoStorage(*s);
  }
  EXPECT_TRUE(log_.texts().empty());
}

TEST_F(VqStringTest, GrowthRuleExamples) {
  vq_string s(u"abcde");
  ExpectText(u"abcde", s);
  EXPECT_EQ(13, s.capacity());
  EXPECT_EQ((std::vector<std::size_t>{18}), allocations_.Requested());

  allocations_.Clear();
  s.add(u"0123456789");
  ExpectText(u"abcde0123456789", s);
  // The joined 15 units do not fit in 13, so the capacity becomes 2 * 15 + 8 = 38. The two
  // requests below are 10 + 8 + 5 = 23 and 38 + 5 = 43.
  EXPECT_EQ(38, s.capacity());
  // The temporary made from the added text, then the new buffer.
  EXPECT_EQ((std::vector<std::size_t>{23, 43}), allocations_.Requested());

  const char16_t* buffer = s.get();
  // 37 is the longest text a capacity of 38 takes; going down to 1 and back up to 20 shows that
  // the buffer is neither shrunk nor replaced.
  for (int n : {37, 1, 20}) {
    allocations_.Clear();
    s.set(Units(n, u'x').c_str());
    ExpectText(Units(n, u'x'), s);
    EXPECT_EQ(38, s.capacity());
    EXPECT_EQ(buffer, s.get());
    EXPECT_TRUE(allocations_.Requested().empty());
  }
}

struct SetCase {
  const char* name;
  int first;   // units of the first text
  int second;  // units of the text set afterwards
  int capacity;
  bool reuses;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class VqStringSetTest : public VqStringTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(VqStringSetTest, ReusesTheBufferOnlyBelowTheCapacity) {
  const SetCase& c = GetParam();
  vq_string s(Units(c.first).c_str());
  const char16_t* before = s.get();
  allocations_.Clear();
  s.set(Units(c.second, u'z').c_str());
  ExpectText(Units(c.second, u'z'), s);
  EXPECT_EQ(c.capacity, s.capacity());
  if (c.reuses) {
    EXPECT_EQ(before, s.get());
    EXPECT_TRUE(allocations_.Requested().empty());
  } else {
    EXPECT_EQ((std::vector<std::size_t>{static_cast<std::size_t>(c.second + 8 + 5)}),
              allocations_.Requested());
  }
}

// A first text of 5 units gives capacity 13. Setting 12 stays below it; setting 13 does not, so a
// buffer of 13 + 8 = 21 replaces it. The last row starts from 30 + 8 = 38.
const SetCase kSetCases[] = {
    {"OneBelowTheCapacityReuses", 5, 12, 13, true},
    {"ExactlyTheCapacityReplaces", 5, 13, 21, false},
    {"AboveTheCapacityReplaces", 5, 14, 22, false},
    {"ShortTextReuses", 5, 1, 13, true},
    {"NeverShrinks", 30, 5, 38, true},
};

INSTANTIATE_TEST_SUITE_P(Capacities, VqStringSetTest, ::testing::ValuesIn(kSetCases), CaseName());

struct AddCase {
  const char* name;
  int start;  // units already held
  int added;
  int capacity;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class VqStringAddTest : public VqStringTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(VqStringAddTest, GrowsToTwiceTheNeedPlusEight) {
  const AddCase& c = GetParam();
  vq_string s(Units(c.start).c_str());
  s.add(Units(c.added, u'b').c_str());
  ExpectText(Units(c.start) + Units(c.added, u'b'), s);
  EXPECT_EQ(c.capacity, s.capacity());
}

// Without storage the capacity is 0, so any add grows it to 2m + 8; "abcde"
// has capacity 13, so 7 more units (12) fit and 8 more (13) do not.
const AddCase kAddCases[] = {
    {"OneUnitToNoStorage", 0, 1, 10},      {"SevenUnitsToNoStorage", 0, 7, 22},
    {"BelowTheCapacityInPlace", 5, 7, 13}, {"ExactlyTheCapacityGrows", 5, 8, 34},
    {"TenUnitsToFive", 5, 10, 38},
};

INSTANTIATE_TEST_SUITE_P(Capacities, VqStringAddTest, ::testing::ValuesIn(kAddCases), CaseName());

TEST_F(VqStringTest, AddInPlaceKeepsTheBufferAndTerminates) {
  vq_string s(u"abcde");
  const char16_t* buffer = s.get();
  s.add(u"fg");
  s.add(vq_string(u"hij"));
  ExpectText(u"abcdefghij", s);
  EXPECT_EQ(buffer, s.get());
  EXPECT_EQ(13, s.capacity());
}

TEST_F(VqStringTest, AddingNothingChangesNothing) {
  vq_string without_storage;
  vq_string with_storage(u"abc");
  const char16_t* buffer = with_storage.get();
  const vq_string nothing;
  for (vq_string* s : {&without_storage, &with_storage}) {
    s->add(nothing);
    s->add(u"");
    s->add(static_cast<const char16_t*>(nullptr));
  }
  ExpectNoStorage(without_storage);
  ExpectText(u"abc", with_storage);
  EXPECT_EQ(buffer, with_storage.get());
  EXPECT_EQ(11, with_storage.capacity());
}

TEST_F(VqStringTest, SetStoresTheFirstUnitsAndTerminatesThem) {
  vq_string s(u"abcdefgh");
  s.set(u"xyz123", 3);
  ExpectText(u"xyz", s);
  // The buffer held d here before; without a new terminator the text would run on into the old
  // one.
  EXPECT_EQ(u'\0', s.get()[3]);
  s.set(u"0123456789", 10);
  ExpectText(u"0123456789", s);
}

TEST_F(VqStringTest, SetEmptyFreesTheBuffer) {
  vq_string s(u"abc");
  const vq_string empty;
  s.set(u"");
  ExpectNoStorage(s);
  EXPECT_EQ(empty.get(), s.get());
  s.set(u"abc");
  s.set(empty);
  ExpectNoStorage(s);
  s.set(u"abc");
  s.clear();
  ExpectNoStorage(s);
}

TEST_F(VqStringTest, CopiesOwnTheirBufferSizedByTheText) {
  vq_string original(u"abcde");
  original.add(u"0123456789");  // capacity 38
  const vq_string copy(original);
  ExpectText(u"abcde0123456789", copy);
  // 15 + 8, not the original's 38: a copy is sized by the text and does not inherit spare
  // capacity.
  EXPECT_EQ(23, copy.capacity());
  EXPECT_NE(original.get(), copy.get());

  vq_string target(Units(30).c_str());  // capacity 38: the copy fits
  const char16_t* buffer = target.get();
  target = copy;
  ExpectText(u"abcde0123456789", target);
  EXPECT_EQ(buffer, target.get());
  original.set(u"changed");
  ExpectText(u"abcde0123456789", copy);
}

TEST_F(VqStringTest, SelfAssignmentChangesNothing) {
  vq_string s(u"abcde");
  const char16_t* buffer = s.get();
  vq_string& alias = s;
  // Source and target share one buffer here, so emptying the target first would destroy the text.
  s = alias;
  s.set(alias);
  ExpectText(u"abcde", s);
  EXPECT_EQ(buffer, s.get());
  EXPECT_EQ(13, s.capacity());
}

TEST_F(VqStringTest, OwnTextAsSourceIsSafe) {
  vq_string s(u"abcdefgh");
  vq_string& alias = s;
  // 8 + 8 = 16 units do not fit in capacity 16, so the buffer is replaced while it is also the
  // source; it may be freed only after both copies are taken.
  s.add(alias);
  ExpectText(u"abcdefghabcdefgh", s);
  // The source begins at index 8, where the terminator of the result goes, so the terminator must
  // be written after the units are copied.
  s.set(s.get() + 8);  // part of its own buffer, reused in place
  ExpectText(u"abcdefgh", s);
  // Units up to the capacity lie inside the buffer (zeros after the text); so
  // many need a new buffer, filled before the old one is freed.
  vq_string full(u"abcde");
  full.set(full.get(), full.capacity());
  // Only five units are compared, as zeros follow them. The length is the count asked for, 13,
  // even with zeros inside.
  EXPECT_EQ(u"abcde", std::u16string(full.get(), 5));
  EXPECT_EQ(13, full.length());
}

TEST_F(VqStringTest, SetOutOfMemoryReportsAndClears) {
  vq_string s(u"hello");
  // Refuses just the buffer for 20 units, 33 in size. The old text hello is given up as well, not
  // kept.
  allocations_.FailBlocksOf(20 + 8 + 5);
  s.set(Units(20).c_str());
  ExpectNoStorage(s);
  EXPECT_EQ((std::vector<std::u16string>{kSetFailure}), log_.texts());

  // A set that fits the buffer needs no memory and cannot fail.
  vq_string fits(Units(30).c_str());
  fits.set(Units(20).c_str());
  ExpectText(Units(20), fits);
  EXPECT_EQ(1u, log_.texts().size());
}

TEST_F(VqStringTest, ConstructionOutOfMemoryReports) {
  allocations_.FailBlocksOf(3 + 8 + 5);
  const vq_string s(u"abc");
  ExpectNoStorage(s);
  const vq_string copy(s);  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test
  ExpectNoStorage(copy);
  EXPECT_EQ((std::vector<std::u16string>{kSetFailure}), log_.texts());
}

TEST_F(VqStringTest, AddOutOfMemoryReportsAndClears) {
  vq_string s(u"abcde");
  // The temporary needs 23 and succeeds; the grown buffer needs 43 and is refused, so the failure
  // is reported by add itself.
  allocations_.FailBlocksOf(2 * 15 + 8 + 5);
  s.add(u"0123456789");
  ExpectNoStorage(s);
  EXPECT_EQ((std::vector<std::u16string>{kAddFailure}), log_.texts());
  allocations_.FailNothing();
  s.add(u"xy");
  ExpectText(u"xy", s);
  EXPECT_EQ(12, s.capacity());
}

TEST_F(VqStringTest, AddedTextThatCannotBeCopiedLeavesTheStringAsItWas) {
  vq_string s(u"abcde");
  allocations_.FailBlocksOf(10 + 8 + 5);  // the temporary copy of the added text
  // The failed temporary is an empty string, and adding that changes nothing, so the old text
  // survives here, unlike when the grown buffer is refused.
  s.add(Units(10).c_str());
  ExpectText(u"abcde", s);
  EXPECT_EQ((std::vector<std::u16string>{kSetFailure}), log_.texts());
}

TEST_F(VqStringTest, OutOfMemoryInsideTheReportDoesNotReportAgain) {
  vq_string s(u"abc");
  vq_string t(u"abcde");
  // Made before memory runs out and passed as a vq_string, so the refusal meets the grown buffer
  // of t, not the making of the added text.
  const vq_string tail(Units(40).c_str());
  allocations_.FailAll();
  s.set(Units(40).c_str());
  t.add(tail);
  ExpectNoStorage(s);
  ExpectNoStorage(t);
  // The reports could not be composed either: dropped, each after one attempt.
  EXPECT_TRUE(log_.texts().empty());
  allocations_.FailNothing();
  allocations_.Clear();
  s.set(u"abc");
  ExpectText(u"abc", s);
}

TEST_F(VqStringTest, ReportsGoNowhereWithoutASink) {
  // The handler stays installed with no sink to write to; the string must still end up empty.
  InstallOutOfMemoryHandler(&LogOutOfMemory, nullptr);
  vq_string s(u"abc");
  allocations_.FailBlocksOf(20 + 8 + 5);
  s.set(Units(20).c_str());
  ExpectNoStorage(s);
}

}  // namespace
