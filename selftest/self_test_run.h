#pragma once

#include <string>
#include <vector>

#include "selftest/manifest.h"
#include "selftest/program_result.h"
#include "selftest/self_test_platform.h"

// Runs the entries' programs, at most jobs of them at a time, each in a
// folder of its own under scratch_folder (a path ending with a backslash):
// "<name>\" is its current directory, "<name>\temp\" its TMP, and its
// output and its results file are written there. A program still running
// at its time limit is ended and the others go on, and so is one whose
// output grows past kMostOutputBytes; of each output only the last
// kOutputTailBytes are read. Prints each program's
// line as it ends. The results are in the entries' order.
std::vector<ProgramResult> RunTestPrograms(SelfTestPlatform& platform,
                                           const std::vector<ManifestEntry>& entries,
                                           const std::string& bundle_folder,
                                           const std::string& scratch_folder, unsigned jobs);
