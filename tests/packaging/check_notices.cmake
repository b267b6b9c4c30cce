# The third-party notices name every program of the package: each carries
# parts of the run-time libraries that the notices are about.
#   cmake -DNOTICES=THIRD-PARTY-NOTICES.md "-DPROGRAMS=a.exe;b.exe" -P check_notices.cmake
file(READ ${NOTICES} notices)
set(missing)
foreach(program IN LISTS PROGRAMS)
  string(FIND "${notices}" "`${program}`" at)
  if(at EQUAL -1)
    list(APPEND missing ${program})
  endif()
endforeach()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${NOTICES} does not name ${missing}, which the package holds; "
                      "add them where it lists the programs that carry the run-time libraries")
endif()
message(STATUS "${NOTICES} names every program of the package: ${PROGRAMS}")
