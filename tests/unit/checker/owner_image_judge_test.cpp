/*
 * Feeds hand-made records of a pipe's owner and of the server's program file to JudgePipeOwner and
 * JudgeProgramImage, and checks the one line that each call reports. A helper builds a row's
 * record by setting just the fields its situation needs. The parameterized test hands that record
 * to the judge with a fresh KeptReport, and Expect compares what was kept with the row's Line: the
 * number of lines, the outcome and rule at the start, and a fragment of the wording after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "checker/image_judge.h"
#include "checker/owner_judge.h"
#include "judged_lines.h"

namespace {

// An owner that was read. With no_owner_kept set, the same kind and name must be worded as the
// serving process's user and not as the pipe's owner; the NoOwnerKept row holds the judge to that.
PipeOwnerRecord Owner(AccountKind kind, const std::u16string& name, bool no_owner_kept = false) {
  PipeOwnerRecord record;
  record.opened = true;
  record.no_owner_kept = no_owner_kept;
  record.owner.query = AccountQuery::kFound;
  record.owner.kind = kind;
  record.owner.name = name;
  return record;
}
// The pipe opens but its owner's account can't be read, so kind and name keep their defaults and
// the judge has the failed query and its error to go by.
PipeOwnerRecord OwnerUnread(uint32_t error) {
  PipeOwnerRecord record;
  record.opened = true;
  record.owner.query = AccountQuery::kFailed;
  record.owner.error = error;
  return record;
}
// Leaves opened at its default, so the line must speak of opening the pipe and not of its owner:
// 231 gives "came: error 231".
PipeOwnerRecord NotOpened(uint32_t error) {
  PipeOwnerRecord record;
  record.open_error = error;
  return record;
}

struct OwnerCase {
  const char* name;
  PipeOwnerRecord record;
  Line line;
};

// GoogleTest finds this overload through the argument's namespace and shows a row by its name;
// without it a failure would dump the struct's bytes.
void PrintTo(const OwnerCase& row, std::ostream* os) { *os << row.name; }

class OwnerJudgements : public testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerJudgements, GiveTheOwnerLine) {
  KeptReport kept;
  JudgePipeOwner(GetParam().record, kept.Report());
  kept.Expect({GetParam().line});
}

// The lambda at the end makes each row's name part of its test's name, so names must be unique in
// the table and hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Rows, OwnerJudgements,
    testing::Values(
        // clang-format off
        //        name                      record                                                         line
        OwnerCase{"OwnUser",                Owner(AccountKind::kOwnUser, u"PC\\team"),                     {"ok", kRulePipeOwner, "owner PC\\team (the account that started the server)"}},
        // An administrator's elevated token makes the group the owner; the client accepts it.
        OwnerCase{"Administrators",         Owner(AccountKind::kAdministrators, u"BUILTIN\\Administrators"), {"ok", kRulePipeOwner, "owner BUILTIN\\Administrators (the Administrators group)"}},
        OwnerCase{"NoOwnerKept",            Owner(AccountKind::kOwnUser, u"PC\\team", true),               {"ok", kRulePipeOwner, "the system keeps no owner for the pipe; the serving process's user PC\\team (the account"}},
        OwnerCase{"LocalSystem",            Owner(AccountKind::kLocalSystem, u"NT AUTHORITY\\SYSTEM"),     {"FAIL", kRulePipeOwner, "expected the account that started the server; came: owner NT AUTHORITY\\SYSTEM (LocalSystem); to fix: give the pipe the server's own user as its owner"}},
        OwnerCase{"AnotherAccount",         Owner(AccountKind::kOther, u"PC\\other"),                      {"FAIL", kRulePipeOwner, "came: owner PC\\other (another account)"}},
        OwnerCase{"OwnerUnreadable",        OwnerUnread(5),                                                {"FAIL", kRulePipeOwner, "expected an owner the client can read; came: owner could not be read: error 5; to fix: let the server's own user read the pipe's owner"}},
        OwnerCase{"PipeRefusesTheClient",   NotOpened(231),                                                {"FAIL", kRulePipeOwner, "expected a pipe that a client can open; came: error 231"}}),
    // clang-format on
    [](const testing::TestParamInfo<OwnerCase>& row) { return row.param.name; });

// dll comes before pe32_plus, so a 64-bit program must pass false for dll first, as
// GuiProgram64Bit does. Nothing here makes machine and pe32_plus agree; the row has to.
ImageRecord Image(uint16_t machine, uint16_t subsystem, bool dll = false, bool pe32_plus = false) {
  ImageRecord record;
  record.opened = true;
  record.image.machine = machine;
  record.image.subsystem = subsystem;
  record.image.dll = dll;
  record.image.pe32_plus = pe32_plus;
  return record;
}
// The file opens but its content has a fault. Machine and subsystem keep their defaults, so the
// fault has to be judged before them.
ImageRecord Faulty(ImageFault fault) {
  ImageRecord record;
  record.opened = true;
  record.image.fault = fault;
  return record;
}
ImageRecord Unreadable(uint32_t error) {
  ImageRecord record;
  record.open_error = error;
  return record;
}

struct ImageCase {
  const char* name;
  ImageRecord record;
  Line line;
};

void PrintTo(const ImageCase& row, std::ostream* os) { *os << row.name; }

class ImageJudgements : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageJudgements, GiveTheGuiProgramLine) {
  KeptReport kept;
  JudgeProgramImage(GetParam().record, kept.Report());
  kept.Expect({GetParam().line});
}

// Library has the GUI subsystem and still fails, so a DLL must be told from a program whatever its
// subsystem is.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImageJudgements,
    testing::Values(
        // clang-format off
        //        name                 record                                              line
        ImageCase{"GuiProgram",        Image(0x14C, kSubsystemWindowsGui),                 {"ok", kRuleGuiProgram, "vqPipeServer.exe is a program for x86 (32-bit) of the Windows GUI subsystem (2)"}},
        ImageCase{"GuiProgram64Bit",   Image(0x8664, kSubsystemWindowsGui, false, true),   {"ok", kRuleGuiProgram, "x64 (64-bit) of the Windows GUI subsystem (2); a 64-bit server runs on 64-bit Windows only"}},
        ImageCase{"ConsoleProgram",    Image(0x14C, kSubsystemWindowsConsole),             {"FAIL", kRuleGuiProgram, "expected a program of the Windows GUI subsystem (2); came: vqPipeServer.exe is a program for x86 (32-bit) of the Windows console subsystem (3); to fix: build it as a program of the GUI subsystem (-mwindows"}},
        ImageCase{"Library",           Image(0x14C, kSubsystemWindowsGui, true),           {"FAIL", kRuleGuiProgram, "expected a program; came: vqPipeServer.exe is a DLL; to fix: build vqPipeServer.exe as a program"}},
        ImageCase{"NotAnImage",        Faulty(ImageFault::kNoDosHeader),                   {"FAIL", kRuleGuiProgram, "expected a Windows program; came: vqPipeServer.exe has no DOS header"}},
        // A file named as the folder: no vqPipeServer.exe inside it.
        ImageCase{"NotThere",          Unreadable(3),                                      {"FAIL", kRuleGuiProgram, "expected vqPipeServer.exe in the server's folder; came: it could not be read (error 3); to fix: put the server, named vqPipeServer.exe, beside the client"}}),
    // clang-format on
    [](const testing::TestParamInfo<ImageCase>& row) { return row.param.name; });

}  // namespace
