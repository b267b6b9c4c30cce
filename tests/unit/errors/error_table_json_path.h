#pragma once

#include <filesystem>

// Where the unit suite finds the vq_error_codes.json that the build wrote:
// in the build tree natively, beside the test program in the Windows build,
// so that the program also runs where it was copied to (the self-test
// bundle).
std::filesystem::path ErrorTableJsonPath();
