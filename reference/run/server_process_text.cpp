#include "reference/run/server_process_text.h"

#include "reference/run/run_arguments.h"

namespace {

// Non-ASCII units are printed as '?': the output is for a console of any code page.
std::string Printable(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) out.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
  return out;
}

// The file name of the image, without its folder, is vqPipeServer.exe (in any case).
bool IsServerImage(const std::u16string& image) {
  const std::size_t slash = image.find_last_of(u"\\/");
  const std::u16string name = image.substr(slash == std::u16string::npos ? 0 : slash + 1);
  const std::u16string expected = u"vqpipeserver.exe";
  if (name.size() != expected.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i] >= u'A' && name[i] <= u'Z' ? name[i] + (u'a' - u'A') : name[i];
    if (unit != expected[i]) return false;
  }
  return true;
}

}  // namespace

ServerProcessText DescribeServerProcess(uint32_t process_id, ServerProcessState state,
                                        const std::u16string& image, uint32_t open_error) {
  const std::string id = std::to_string(process_id);
  switch (state) {
    case ServerProcessState::kRunning:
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
  return {"server process: cannot be read (system error " + std::to_string(open_error) +
              "); check the image of process " + id + " (tasklist /FI \"PID eq " + id +
              "\") before ending it",
          kRunServerUnconfirmed};
}
