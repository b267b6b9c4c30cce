/*
 * Runs one client per call, pairing StartProgram with WaitForExit, so that the caller gets an exit
 * code and no process to look after.
 */
#include "run_client_win32.h"

#include "tests/wine/support/processes_win32.h"

namespace {

constexpr wchar_t kClientName[] = L"vqPipeClient.exe";

}  // namespace

DWORD RunClient(const TempFolder& folder, const std::wstring& arguments, const std::wstring& directory,
                DWORD timeout_ms) {
  StartedProcess client = StartProgram(folder.File(kClientName), arguments, directory);
  return WaitForExit(client, timeout_ms);
}
