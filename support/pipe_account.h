#pragma once

#include <cstdint>
#include <string>

// Which account a pipe's owner, or the user of the process that serves it,
// is, told apart as far as a client decides whom to trust with its request.
enum class AccountKind {
  kOwnUser,         // the user of the asking process's own token
  kLocalSystem,     // S-1-5-18
  kAdministrators,  // the Administrators group, S-1-5-32-544
  kOther,           // any other account
};

// How a query for the account ended.
enum class AccountQuery {
  kFound,   // kind and name hold the account
  kNone,    // the system answered, but keeps no owner for the object
  kFailed,  // the query itself failed; error holds the system's code
};

struct PipeAccount {
  AccountQuery query = AccountQuery::kFailed;
  AccountKind kind = AccountKind::kOther;
  std::u16string name;  // DOMAIN\user as the system names it, or the SID's text
  uint32_t error = 0;   // the system's code of a failed query
};
