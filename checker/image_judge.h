#pragma once

#include <cstdint>

#include "checker/check_report.h"
#include "checker/program_image.h"

// The judgement of the server's executable, made from the headers that the
// checker's Windows half read from it.

struct ImageRecord {
  bool opened = false;
  uint32_t open_error = 0;  // the system's error code when the file could not be opened
  // The headers of what could be read of it; a fault when that was too
  // little.
  ProgramImage image;
};

// Reports kRuleGuiProgram: a program, not a library, of the Windows GUI
// subsystem, for which processor.
void JudgeProgramImage(const ImageRecord& record, CheckReport& report);
