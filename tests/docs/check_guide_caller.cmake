# A page shows a source file that the tests build and run: the integrator's
# guide the C++ caller of examples/ in full, the server contract the minimal
# server on the kit from its first include on. The page's first cpp block
# must be the file (from FROM on, where given), byte for byte.
#   cmake -DGUIDE=docs/integrators-guide.md -DSOURCE=examples/cpp/run_vq_pipe_client.h [-DFROM=text]
#         -P check_guide_caller.cmake
file(READ ${GUIDE} guide)
file(READ ${SOURCE} source)
if(DEFINED FROM)
  string(FIND "${source}" "${FROM}" from)
  string(SUBSTRING "${source}" ${from} -1 source)
endif()
string(FIND "${guide}" "```cpp\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${GUIDE} has no ```cpp block")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${guide}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} block)
if(NOT block STREQUAL source)
  message(FATAL_ERROR "The cpp block in ${GUIDE} differs from ${SOURCE}: copy the file into the page")
endif()
