#pragma once

#include <cstdint>
#include <string>

// What vq_run --session found of the process whose id the pipe gives as its
// server's: the process that created the pipe instance. That process may
// have handed the pipe on to another one and ended, and then its id may
// belong to an unrelated program by now.
enum class ServerProcessState {
  kRunning,    // it runs, and image is its executable's path
  kEnded,      // no process of that id runs any more
  kNotOpened,  // it could not be opened or its image not read (open_error)
};

struct ServerProcessText {
  std::string line;  // "server process: ...", without a line feed; plain ASCII
  int exit_code;     // vq_run's: kRunDone only for a running vqPipeServer.exe
};

// The line that vq_run --session prints about the server's process, and its
// exit code: 0 when a vqPipeServer.exe of that id runs, 3 (the process id is
// not to be used to end the server) otherwise.
ServerProcessText DescribeServerProcess(uint32_t process_id, ServerProcessState state,
                                        const std::u16string& image, uint32_t open_error);
