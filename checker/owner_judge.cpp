#include "checker/owner_judge.h"

#include <string>

#include "checker/check_rules.h"
#include "checker/exchange.h"
#include "checker/report_numbers.h"

namespace {

const char* KindName(AccountKind kind) {
  switch (kind) {
    case AccountKind::kOwnUser:
      return "the account that started the server";
    case AccountKind::kLocalSystem:
      return "LocalSystem";
    case AccountKind::kAdministrators:
      return "the Administrators group";
    case AccountKind::kOther:
      return "another account";
  }
  return "another account";
}

}  // namespace

void JudgePipeOwner(const PipeOwnerRecord& record, CheckReport& report) {
  if (!record.opened) {
    report.Fail(kRulePipeOwner, "a pipe that a client can open", "error " + Decimal(record.open_error),
                "let the server's own user open the pipe for reading and writing");
    return;
  }
  const PipeAccount& owner = record.owner;
  const std::string whose =
      record.no_owner_kept ? "the system keeps no owner for the pipe; the serving process's user" : "owner";
  if (owner.query != AccountQuery::kFound) {
    report.Fail(
        kRulePipeOwner, "an owner the client can read",
        whose + " could not be read: error " + Decimal(owner.error),
        "let the server's own user read the pipe's owner (READ_CONTROL, which GENERIC_READ includes)");
    return;
  }
  const std::string seen = whose + " " + Utf8Text(owner.name) + " (" + KindName(owner.kind) + ")";
  // An administrator's elevated token makes the Administrators group the
  // owner of what it creates; the client accepts that owner too.
  if (owner.kind == AccountKind::kOwnUser || owner.kind == AccountKind::kAdministrators) {
    report.Pass(kRulePipeOwner, seen);
    return;
  }
  report.Fail(kRulePipeOwner, "the account that started the server", seen,
              "give the pipe the server's own user as its owner (the system's default on Windows, or name "
              "it in the security descriptor) and run the server as its clients' user, or as LocalSystem to "
              "serve several users: a client refuses a pipe of another account before it sends its request");
}
