/*
 * Returns the path that the VQ_ERROR_TABLE_JSON macro supplies at compile time.
 */
#include "error_table_json_path.h"

std::filesystem::path ErrorTableJsonPath() { return VQ_ERROR_TABLE_JSON; }
