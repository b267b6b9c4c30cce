#pragma once

#include "support/pipe_account.h"

// What the system tells about who serves one opened pipe, asked between the
// open and the first write.
class PipeOwnerSource {
 public:
  virtual ~PipeOwnerSource() = default;
  // The owner in the pipe's security descriptor, read through the open handle.
  virtual PipeAccount DescriptorOwner() = 0;
  // The user of the process that serves the pipe, for systems that keep no
  // owner on pipes.
  virtual PipeAccount ServerProcessUser() = 0;
};

// The client's own user, LocalSystem and the Administrators group may serve
// its pipe: any of them could read its request anyway. Any other account may
// have created the pipe's name first to receive the request and forge the
// reply.
bool IsTrustedPipeOwner(AccountKind kind);

// Decides, for each pipe the client opens, whether the request may be
// written to it, and remembers the account of the last refusal for the
// run's diagnostic.
class PipeOwnerCheck {
 public:
  // True when the pipe's owner is trusted; where the system keeps no owner,
  // the user of the serving process is judged instead. A query that fails
  // refuses: the client cannot tell who would read its request.
  bool Admit(PipeOwnerSource& source);

  // The account that the last refusal judged (its query kFailed when no
  // account could be read), and whether it was the serving process's user.
  const PipeAccount& Refused() const { return refused_; }
  bool RefusedServerProcessUser() const { return refused_server_process_user_; }

 private:
  PipeAccount refused_;
  bool refused_server_process_user_ = false;
};
