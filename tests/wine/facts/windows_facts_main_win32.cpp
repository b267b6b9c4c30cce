// windows_facts: checks, on the machine it runs on, the facts about Windows
// that the design depends on (docs/windows-selftest.md lists the rows).
#include <gtest/gtest.h>

#include "fact_row_win32.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FactTable);
  return RUN_ALL_TESTS();
}
