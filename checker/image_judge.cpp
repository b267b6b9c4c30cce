#include "checker/image_judge.h"

#include <string>

#include "checker/check_rules.h"

namespace {

constexpr char kBuildAsGui[] =
    "build it as a program of the GUI subsystem (-mwindows with MinGW, WIN32 in CMake's add_executable, "
    "/SUBSYSTEM:WINDOWS with Visual C++) and give it no window: started by the client, a console program "
    "gets a console window of its own";

}  // namespace

void JudgeProgramImage(const ImageRecord& record, CheckReport& report) {
  const std::string name = "vqPipeServer.exe";
  if (!record.opened) {
    report.Fail(kRuleGuiProgram, name + " in the server's folder",
                "it could not be read (error " + std::to_string(record.open_error) + ")",
                "put the server, named vqPipeServer.exe, beside the client");
    return;
  }
  const ProgramImage& image = record.image;
  if (image.fault != ImageFault::kNone) {
    report.Fail(kRuleGuiProgram, "a Windows program", name + " has " + DescribeImageFault(image.fault),
                "build vqPipeServer.exe as a Windows program");
    return;
  }
  const std::string built =
      "a program for " + DescribeMachine(image.machine) + " of " + DescribeSubsystem(image.subsystem);
  if (image.dll) {
    report.Fail(kRuleGuiProgram, "a program", name + " is a DLL", "build vqPipeServer.exe as a program");
  } else if (image.subsystem != kSubsystemWindowsGui) {
    report.Fail(kRuleGuiProgram, "a program of the Windows GUI subsystem (2)", name + " is " + built,
                kBuildAsGui);
  } else {
    report.Pass(
        kRuleGuiProgram,
        name + " is " + built + (image.pe32_plus ? "; a 64-bit server runs on 64-bit Windows only" : ""));
  }
}
