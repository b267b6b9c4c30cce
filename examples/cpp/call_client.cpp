// call_client CLIENT_PATH OPTIONS...
//
// Runs vqPipeClient.exe once through RunVqPipeClient and prints what its exit
// code is: "reply N" (0 and above), "client failure N" (one of the client's
// own codes; a server may reply with them too, and only the client's log line
// tells the two apart), "server error N" (another negative code), or "not
// run" (not started, or still running after 60 s). Ends with 0 for a reply,
// 1 for a failure and 2 when the client did not run. Built and run by the
// tests under Wine. To build it yourself, with the package's error-table/
// folder on the include path:
//   cl /EHsc /std:c++17 /I ..\..\error-table call_client.cpp
//   i686-w64-mingw32-g++ -std=c++17 -municode -static -I ../../error-table call_client.cpp -o call_client.exe
#include <cstdio>
#include <string>

#include "run_vq_pipe_client.h"
#include "vq_error_codes.h"  // in the package's error-table/ folder

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: call_client CLIENT_PATH OPTIONS...\n");
    return 2;
  }
  std::wstring options;
  for (int i = 2; i < argc; ++i) options += (i > 2 ? L" " : L"") + std::wstring(argv[i]);
  const std::optional<int32_t> code = RunVqPipeClient(argv[1], options, 60000);
  if (!code) {
    std::printf("not run\n");
    return 2;
  }
  if (*code >= 0) {
    std::printf("reply %ld\n", static_cast<long>(*code));
    return 0;
  }
  std::printf("%s %ld\n", vq_is_client_failure_code(*code) ? "client failure" : "server error",
              static_cast<long>(*code));
  return 1;
}
