#pragma once

#include <cstdint>

#include "checker/check_report.h"
#include "support/pipe_account.h"

// The judgement of who owns the server's pipe, as the client will judge it,
// made from what the checker's Windows half read through a client's handle.

struct PipeOwnerRecord {
  bool opened = false;
  uint32_t open_error = 0;  // the system's error code when no client could open the pipe
  // The system keeps no owner for the pipe (Wine, for one created without a
  // security descriptor): owner is then the serving process's user, which
  // the client judges instead.
  bool no_owner_kept = false;
  PipeAccount owner;
};

// Reports kRulePipeOwner: the account that started the server (the
// checker's own), or the Administrators group that an administrator's
// elevated token makes the owner, named.
void JudgePipeOwner(const PipeOwnerRecord& record, CheckReport& report);
