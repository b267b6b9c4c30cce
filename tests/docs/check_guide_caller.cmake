# The integrator's guide shows the C++ caller of examples/ in full; the tests
# build and run that file, so the guide's copy must be the same, byte for byte.
#   cmake -DGUIDE=docs/integrators-guide.md -DSOURCE=examples/cpp/run_vq_pipe_client.h -P check_guide_caller.cmake
file(READ ${GUIDE} guide)
file(READ ${SOURCE} source)
string(FIND "${guide}" "```cpp\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${GUIDE} has no ```cpp block")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${guide}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} block)
if(NOT block STREQUAL source)
  message(FATAL_ERROR "The C++ caller in ${GUIDE} differs from ${SOURCE}: copy the file into the guide")
endif()
