/*
 * Checks the server's executable on disk, without starting it, and makes exactly one report entry.
 * It opens the file, reads its beginning, lets ReadProgramImage take the headers apart and then
 * judges the result from the broadest failure to the narrowest: unreadable, not a Windows image, a
 * library, the wrong subsystem. Each failure returns or branches away before the next test, so
 * later tests can rely on the fields they use.
 */
#include "checker/win32/image_check_win32.h"

#include <windows.h>

#include <vector>

#include "checker/check_rules.h"
#include "checker/program_image.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

// Far more than any linker puts before the optional header's subsystem.
constexpr DWORD kHeaderBytes = 65536;

constexpr char kBuildAsGui[] =
    "build it as a program of the GUI subsystem (-mwindows with MinGW, WIN32 in CMake's add_executable, "
    "/SUBSYSTEM:WINDOWS with Visual C++) and give it no window: started by the client, a console program "
    "gets a console window of its own";

}  // namespace

void CheckProgramImage(const std::u16string& path, CheckReport& report) {
  const std::string name = "vqPipeServer.exe";
  // Full sharing lets the file be opened while a running server or another program holds it, as
  // far as that holder's own sharing permits. The handle closes on every return.
  const UniqueHandle file(win32.CreateFileW(AsWide(path.c_str()), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    report.Fail(kRuleGuiProgram, name + " in the server's folder",
                "it could not be read (error " + std::to_string(win32.GetLastError()) + ")",
                "put the server, named vqPipeServer.exe, beside the client");
    return;
  }
  std::vector<unsigned char> bytes(kHeaderBytes);
  DWORD read = 0;
  // A failed read counts as zero bytes, so it is reported as a missing DOS header. After a short
  // read only the bytes that arrived are passed on, not the zeros that fill the rest of the
  // buffer.
  if (!win32.ReadFile(file.Get(), bytes.data(), kHeaderBytes, &read, nullptr)) read = 0;
  const ProgramImage image = ReadProgramImage(bytes.data(), read);
  if (image.fault != ImageFault::kNone) {
    report.Fail(kRuleGuiProgram, "a Windows program", name + " has " + DescribeImageFault(image.fault),
                "build vqPipeServer.exe as a Windows program");
    return;
  }
  const std::string built =
      "a program for " + DescribeMachine(image.machine) + " of " + DescribeSubsystem(image.subsystem);
  // Tested before the subsystem, because a DLL can also carry the GUI subsystem and would
  // otherwise pass.
  if (image.dll) {
    report.Fail(kRuleGuiProgram, "a program", name + " is a DLL", "build vqPipeServer.exe as a program");
  } else if (image.subsystem != kSubsystemWindowsGui) {
    report.Fail(kRuleGuiProgram, "a program of the Windows GUI subsystem (2)", name + " is " + built,
                kBuildAsGui);
  } else {
    // The note on 64-bit Windows follows the optional header's form, not the machine number; it
    // informs and does not affect the pass.
    report.Pass(
        kRuleGuiProgram,
        name + " is " + built + (image.pe32_plus ? "; a 64-bit server runs on 64-bit Windows only" : ""));
  }
}
