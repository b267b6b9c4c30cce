#include "selftest/process_family.h"

#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"

namespace {

// The program: identifier 100, created at 10.
constexpr uint32_t kProgram = 100;
constexpr uint64_t kProgramCreated = 10;

struct FamilyCase {
  const char* name;
  // The looks at the system, in order.
  std::vector<std::vector<SeenProcess>> looks;
  std::vector<uint32_t> descendants;
};

void PrintTo(const FamilyCase& family_case, std::ostream* out) { *out << family_case.name; }

class Families : public testing::TestWithParam<FamilyCase> {};

TEST_P(Families, HoldWhatDescendsFromTheProgram) {
  ProcessFamily family(kProgram, kProgramCreated);
  for (const std::vector<SeenProcess>& look : GetParam().looks) family.Take(look);
  std::vector<uint32_t> ids;
  for (const SeenProcess& process : family.Descendants()) ids.push_back(process.id);
  EXPECT_EQ(GetParam().descendants, ids);
}

// Each process seen as {identifier, parent's identifier, creation time}.
INSTANTIATE_TEST_SUITE_P(
    Cases, Families,
    testing::Values(
        FamilyCase{"NothingStarted", {{{kProgram, 4, kProgramCreated}, {7, 4, 1}}}, {}},
        FamilyCase{"AChildAndItsChildListedFirst",
                   {{{300, 200, 30}, {200, kProgram, 20}, {400, 9, 25}}},
                   {200, 300}},
        // The program has ended; its child still names it as its parent.
        FamilyCase{"AnOrphanOfTheEndedProgram", {{{200, kProgram, 20}}}, {200}},
        // A child that ended between looks leaves its own child to be
        // found through the look that saw it.
        FamilyCase{
            "AGrandchildWhoseParentEndedBetweenLooks", {{{200, kProgram, 20}}, {{300, 200, 30}}}, {200, 300}},
        // An older process whose parent's identifier was the program's
        // once: created before the program, it is not its child.
        FamilyCase{"OlderThanTheProgram", {{{200, kProgram, 5}}}, {}},
        // The program's identifier given again to a later process: what
        // that one starts is not the program's.
        FamilyCase{"TheProgramsIdentifierGivenAgain",
                   {{{200, kProgram, 20}}, {{kProgram, 4, 50}, {500, kProgram, 60}}},
                   {200}},
        // Seen in the same look as the reused identifier, but created
        // before it: still the program's.
        FamilyCase{
            "AChildFromBeforeTheIdentifierWasGivenAgain", {{{kProgram, 4, 50}, {200, kProgram, 20}}}, {200}},
        FamilyCase{"SeenInEveryLookJoinsOnce", {{{200, kProgram, 20}}, {{200, kProgram, 20}}}, {200}}),
    CaseName());

}  // namespace
