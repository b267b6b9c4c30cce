# The minimal server that docs/server-contract.md shows is the one that the
# tests build and check: its code block must be that file from its first
# include on.
#   cmake -DSOURCE_DIR=<repository> -P minimal_server_in_docs.cmake
file(READ ${SOURCE_DIR}/docs/server-contract.md doc)
file(READ ${SOURCE_DIR}/tests/wine/server/minimal_server_win32.cpp source)
string(FIND "${source}" "#include <windows.h>" start)
string(SUBSTRING "${source}" ${start} -1 source)
string(FIND "${doc}" "```cpp\n" block)
if(block EQUAL -1)
  message(FATAL_ERROR "docs/server-contract.md shows no cpp block")
endif()
math(EXPR block "${block} + 7")
string(SUBSTRING "${doc}" ${block} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} shown)
if(NOT shown STREQUAL source)
  message(FATAL_ERROR "docs/server-contract.md shows another minimal server than "
                      "tests/wine/server/minimal_server_win32.cpp; copy the file's code into the page")
endif()
