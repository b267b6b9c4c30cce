#include "client/pipe_owner_check.h"

#include <utility>

bool IsTrustedPipeOwner(AccountKind kind) {
  switch (kind) {
    case AccountKind::kOwnUser:
    case AccountKind::kLocalSystem:
    case AccountKind::kAdministrators:
      return true;
    case AccountKind::kOther:
      return false;
  }
  return false;
}

bool PipeOwnerCheck::Admit(PipeOwnerSource& source) {
  PipeAccount account = source.DescriptorOwner();
  bool server_process_user = false;
  // Windows always keeps an owner; where the system keeps none (Wine, for a
  // pipe created without a security descriptor) it still tells which user
  // runs the server.
  if (account.query == AccountQuery::kNone) {
    account = source.ServerProcessUser();
    server_process_user = true;
  }
  if (account.query == AccountQuery::kFound && IsTrustedPipeOwner(account.kind)) return true;
  refused_ = std::move(account);
  refused_server_process_user_ = server_process_user;
  return false;
}
