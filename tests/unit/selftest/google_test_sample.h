#pragma once

// What a test program's results file holds for a passing, a failing, a
// skipped and a disabled test, as GoogleTest 1.12 gives them.
inline constexpr char kGoogleTestResults[] =
    "vq-test-results 1\n"
    "case\tSuite\tPasses\trun\tcompleted\t0.004\n"
    "case\tSuite\tFails\trun\tcompleted\t0\n"
    "failure\tt.cpp:3\\nExpected equality of these values:\\na <b> & \"c\"\t"
    "t.cpp:3\\nExpected equality of these values:\\na <b> & \"c\"\n"
    "case\tOther\tSkips\trun\tskipped\t0\n"
    "skipped\tt.cpp:4\\nnot enforced by this system: seen x\tt.cpp:4\\nnot enforced by this system: seen x\n"
    "case\tOther\tDISABLED_Off\tnotrun\tsuppressed\t0\n"
    "end\t4\n";
