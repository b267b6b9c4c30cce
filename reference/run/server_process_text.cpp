/*
 * Words what is known of the process that created a session's pipe and pairs the line with
 * vq_run's exit code, which is kRunDone only for a running process whose image has the server's
 * file name.
 */
#include "reference/run/server_process_text.h"

#include "options/option_lookup.h"
#include "reference/run/printable_text.h"
#include "reference/run/run_arguments.h"

namespace {

// The file name of the image, without its folder, is vqPipeServer.exe (in any case).
bool IsServerImage(const std::u16string& image) {
  const std::size_t slash = image.find_last_of(u"\\/");
  // The extension is required here: a bare "vqPipeServer" does not match.
  return UpperCaseAscii(std::u16string_view(image).substr(slash == std::u16string::npos ? 0 : slash + 1)) ==
         u"VQPIPESERVER.EXE";
}

}  // namespace

ServerProcessText DescribeServerProcess(uint32_t process_id, ServerProcessState state,
                                        const std::u16string& image, uint32_t open_error) {
  const std::string id = std::to_string(process_id);
  switch (state) {
    case ServerProcessState::kRunning:
      // The name is compared in its raw form; Printable changes only what is shown, so a folder
      // with units outside ASCII does not affect the result.
      if (IsServerImage(image)) return {"server process: running " + Printable(image), kRunDone};
      return {"server process: running " + Printable(image) +
                  ", which is not a vqPipeServer.exe: another program serves the pipe, or the process"
                  " that created it has ended and its id " +
                  id + " now belongs to this one; do not end it by this id",
              kRunServerUnconfirmed};
    case ServerProcessState::kEnded:
      return {"server process: ended: process " + id +
                  ", which created the pipe, no longer runs (a process it handed the pipe on to serves"
                  " it); do not end a process by this id",
              kRunServerUnconfirmed};
    case ServerProcessState::kNotOpened:
      break;
  }
  // Reached for kNotOpened, the only case that uses open_error; the image is unknown, so the text
  // asks for a check by id.
  return {"server process: cannot be read (system error " + std::to_string(open_error) +
              "); check the image of process " + id + " (tasklist /FI \"PID eq " + id +
              "\") before ending it",
          kRunServerUnconfirmed};
}
