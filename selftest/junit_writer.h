#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "selftest/program_result.h"

// The JUnit XML of a whole run (selftest-results.xml): one <testsuite> per
// test program, named by its manifest entry, with every case of the program
// as a <testcase> whose classname is "<entry>.<GoogleTest suite>"; failed
// cases carry a <failure>, skipped ones a <skipped>, and a program that did
// not pass carries its output as <system-out>.
std::string JUnitXml(const std::vector<ProgramResult>& results);
