#include "client/run_diagnostic.h"

#include "errors/last_error_text.h"
#include "errors/pipe_error.h"

namespace {

// The codes whose rendering tells a failure of the client's own; -1 has no
// message of its own, so only the system's part describes it.
bool IsRenderedOwnFailure(int32_t result) {
  return result <= kErrorPipeNameEmpty && result >= kErrorFailedToStartApplication;
}

constexpr char16_t kTrustedAccounts[] = u", not this user, LocalSystem or the Administrators group";

// Names the account the client would not trust with its request, or says
// which query failed; the system's part, if any, follows.
void DescribeRefusal(const OwnerRefusal& refusal, std::u16string& diagnostic) {
  diagnostic += u"The request was not sent: ";
  if (refusal.server_process_user) diagnostic += u"the pipe keeps no owner and ";
  if (refusal.account.query != AccountQuery::kFound) {
    diagnostic += refusal.server_process_user ? u"the user of the process that serves it could not be read"
                                              : u"the pipe's owner could not be read";
  } else {
    diagnostic +=
        refusal.server_process_user ? u"the process that serves it runs as " : u"the pipe's owner is ";
    diagnostic += refusal.account.name;
    diagnostic += kTrustedAccounts;
    diagnostic += u"; a process of that account may have created the pipe before the server";
  }
  diagnostic += u".";
}

}  // namespace

void RenderRunDiagnostic(const RunOutcome& outcome, const SystemMessages& messages,
                         std::u16string& error_message, std::u16string& diagnostic) {
  diagnostic.clear();
  if (outcome.result >= 0) return;
  if (outcome.reply_came || IsRenderedOwnFailure(outcome.result)) {
    diagnostic += vqPipeError::message(outcome.result, error_message);
  }
  if (outcome.owner_refusal.refused) DescribeRefusal(outcome.owner_refusal, diagnostic);
  if (outcome.system_error == 0) return;
  std::u16string suffix;
  LastErrorSuffix(outcome.system_error, suffix, messages);
  diagnostic += suffix;
}
