// Who serves the pipe, as the client's pipe call asks Windows between the
// open and the first write: the owner of the pipe's security descriptor
// through the open handle, told apart against the process's own user, the
// name of an account it refuses (advapi32.dll loaded for it only then), and,
// where the system keeps no owner, the user of the serving process; nothing
// written to a pipe it refuses, and every failed query a refusal.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "client/win32/client_platform_win32.h"
#include "fake_calls_win32.h"
#include "fake_owner_calls_win32.h"
#include "protocol/call_schedule.h"
#include "protocol/request.h"

namespace {

constexpr char16_t kPipeName[] = u"\\\\.\\pipe\\S1";

// What the check decides, and what a refusal remembers.
struct Verdict {
  bool admitted;
  AccountQuery refused_query;
  std::u16string refused_name;
  DWORD refused_error;
  bool server_process_user;
};
Verdict Admitted() { return Verdict{true, AccountQuery::kFailed, u"", 0, false}; }
Verdict RefusedAccount(std::u16string name, bool server_process_user) {
  return Verdict{false, AccountQuery::kFound, std::move(name), 0, server_process_user};
}
Verdict RefusedQuery(DWORD error, bool server_process_user) {
  return Verdict{false, AccountQuery::kFailed, u"", error, server_process_user};
}

struct OwnerCase {
  const char* name;
  OwnerWorld world;
  Lines queries;  // between the open and what follows it
  Verdict verdict;
};

void PrintTo(const OwnerCase& row, std::ostream* os) { *os << row.name; }

std::string Open() {
  return CallLine("CreateFileW", L"\\\\.\\pipe\\S1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

class PipeOwnerLayer : public FakeWin32Test, public ::testing::WithParamInterface<OwnerCase> {
 protected:
  PipeOwnerLayer() : request_(kMessageBytes), reply_(kMessageBytes) {
    win32.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                           DWORD disposition, DWORD flags, HANDLE template_file) -> HANDLE {
      Record("CreateFileW", name, access, share, attributes, disposition, flags, template_file);
      return kFakePipe;
    };
    win32.SetNamedPipeHandleState = [](HANDLE pipe, LPDWORD mode, LPDWORD, LPDWORD) -> BOOL {
      Record("SetNamedPipeHandleState", pipe, *mode);
      return TRUE;
    };
    client_win32.TransactNamedPipe = [](HANDLE pipe, LPVOID, DWORD request_bytes, LPVOID, DWORD,
                                        LPDWORD bytes_read, LPOVERLAPPED) -> BOOL {
      Record("TransactNamedPipe", pipe, request_bytes);
      *bytes_read = 2;
      return TRUE;
    };
  }

  std::vector<char> request_;
  std::vector<char> reply_;
};

Lines AdmittedCalls() {
  return {CallLine("SetNamedPipeHandleState", kFakePipe, PIPE_READMODE_MESSAGE),
          CallLine("TransactNamedPipe", kFakePipe, kMessageBytes), CallLine("CloseHandle", kFakePipe)};
}

TEST_P(PipeOwnerLayer, JudgesTheOwnerBeforeAnythingIsWritten) {
  const OwnerCase& row = GetParam();
  const FakeOwnerCalls owner_calls(row.world);
  PipeOwnerCheck owner_check;

  const PipeCallResult result = Win32ClientPlatform(kFakeInstance)
                                    .CallPipe(kPipeName, request_.data(), kMessageBytes, reply_.data(),
                                              kMessageBytes, kCallSchedule.call_timeout_ms, owner_check);

  const Verdict& verdict = row.verdict;
  EXPECT_EQ(verdict.admitted, result.succeeded);
  EXPECT_EQ(!verdict.admitted, result.owner_refused);
  EXPECT_EQ(0u, result.error);
  const Lines after = verdict.admitted ? AdmittedCalls() : Lines{CallLine("CloseHandle", kFakePipe)};
  EXPECT_EQ(Then(Then({Open()}, row.queries), after), CallTrace());
  if (verdict.admitted) return;
  EXPECT_EQ(verdict.refused_query, owner_check.Refused().query);
  EXPECT_EQ(verdict.refused_name, owner_check.Refused().name);
  EXPECT_EQ(verdict.refused_error, owner_check.Refused().error);
  EXPECT_EQ(verdict.server_process_user, owner_check.RefusedServerProcessUser());
}

const std::u16string kOtherName = u"OTHERPC\\mallory";
const std::u16string kOtherSidText = u"S-1-5-21-1-2-3-1004";

Lines Owner(PSID sid) { return Then(GetOwner(), ClassifyAs(sid)); }
Lines NamedOwner(PSID sid, bool advapi_loads) {
  return Then(Then(GetOwner(), ClassifyAs(sid)), NameAccount(sid, advapi_loads));
}
Lines NoOwnerThen(const Lines& server) { return Then(GetOwner(), server); }
Lines ServerUser(PSID sid, const Lines& naming) {
  return NoOwnerThen(
      Then(Then(Then(ServerProcessUserUpToClassify(), ClassifyAs(sid)), naming), CloseServerProcess()));
}
const Lines kServerProcessId = {CallLine("GetNamedPipeServerProcessId", kFakePipe, Label{"&process_id"})};
const Lines kOpenServer = {CallLine("OpenProcess", static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION),
                                    FALSE, kFakeServerProcessId)};

OwnerWorld OwnedBy(PSID sid) {
  OwnerWorld world;
  world.descriptor_owner = sid;
  return world;
}
// No owner on the pipe, served by a process of sid's user.
OwnerWorld ServedBy(PSID sid) {
  OwnerWorld world = OwnedBy(nullptr);
  world.server_user = sid;
  return world;
}
OwnerWorld Failing(OwnerWorld world, DWORD OwnerWorld::*step, DWORD error) {
  world.*step = error;
  return world;
}
OwnerWorld WithoutAdvapi(OwnerWorld world) {
  world.advapi_loads = false;
  return world;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Owners, PipeOwnerLayer,
    ::testing::Values(
        OwnerCase{"OwnUser", OwnedBy(kOwnUserSid), Owner(kOwnUserSid), Admitted()},
        OwnerCase{"LocalSystem", OwnedBy(kLocalSystemSid), Owner(kLocalSystemSid), Admitted()},
        OwnerCase{"Administrators", OwnedBy(kAdministratorsSid), Owner(kAdministratorsSid), Admitted()},
        OwnerCase{"OtherUser", OwnedBy(kOtherUserSid), NamedOwner(kOtherUserSid, true), RefusedAccount(kOtherName, false)},
        // An account of a domain that cannot be reached is named by its SID.
        OwnerCase{"OtherUserWithoutName", Failing(OwnedBy(kOtherUserSid), &OwnerWorld::lookup_error, ERROR_NONE_MAPPED), NamedOwner(kOtherUserSid, true), RefusedAccount(kOtherSidText, false)},
        OwnerCase{"OtherUserWithoutAdvapi", WithoutAdvapi(OwnedBy(kOtherUserSid)), NamedOwner(kOtherUserSid, false), RefusedAccount(kOtherSidText, false)},
        OwnerCase{"DescriptorUnreadable", Failing({}, &OwnerWorld::descriptor_error, ERROR_ACCESS_DENIED), Then(QuerySecurity(), StatusToError(ERROR_ACCESS_DENIED)), RefusedQuery(ERROR_ACCESS_DENIED, false)},
        OwnerCase{"OwnUserUnreadable", Failing({}, &OwnerWorld::own_token_error, ERROR_ACCESS_DENIED), Then(GetOwner(), OpenTokenRefused(kFakeCurrentProcess, ERROR_ACCESS_DENIED)), RefusedQuery(ERROR_ACCESS_DENIED, false)},
        // Wine, for a pipe created without a descriptor: no owner, so the
        // serving process's user is judged.
        OwnerCase{"NoOwnerServedByOwnUser", ServedBy(kOwnUserSid), ServerUser(kOwnUserSid, {}), Admitted()},
        OwnerCase{"NoOwnerServedByLocalSystem", ServedBy(kLocalSystemSid), ServerUser(kLocalSystemSid, {}), Admitted()},
        OwnerCase{"NoOwnerServedByOtherUser", ServedBy(kOtherUserSid), ServerUser(kOtherUserSid, NameAccount(kOtherUserSid, true)), RefusedAccount(kOtherName, true)},
        OwnerCase{"NoOwnerAndNoServerProcessId", Failing(ServedBy(kOwnUserSid), &OwnerWorld::server_process_id_error, ERROR_NOT_SUPPORTED), NoOwnerThen(kServerProcessId), RefusedQuery(ERROR_NOT_SUPPORTED, true)},
        OwnerCase{"NoOwnerAndServerProcessGone", Failing(ServedBy(kOwnUserSid), &OwnerWorld::open_process_error, ERROR_INVALID_PARAMETER), NoOwnerThen(Then(kServerProcessId, kOpenServer)), RefusedQuery(ERROR_INVALID_PARAMETER, true)},
        // Windows: another user's token is not this process's to read.
        OwnerCase{"NoOwnerAndServerTokenRefused", Failing(ServedBy(kOwnUserSid), &OwnerWorld::server_token_error, ERROR_ACCESS_DENIED), NoOwnerThen(Then(Then(Then(kServerProcessId, kOpenServer), OpenTokenRefused(kFakeProcess, ERROR_ACCESS_DENIED)), CloseServerProcess())), RefusedQuery(ERROR_ACCESS_DENIED, true)}),
    CaseName());
// clang-format on

}  // namespace
