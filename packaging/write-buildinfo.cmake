# Writes BUILDINFO (run at every build by the target vq_buildinfo):
#   cmake -DSOURCE_DIR=dir -DOUTPUT=file -DPRODUCT="name version" -DBUILD_TYPE=type
#         -DTOOLS=file -P write-buildinfo.cmake
# TOOLS holds the lines on the compiler and run-time that the configure step
# wrote. The file is rewritten only when its text changes.
#
# The commit and its time come from git or from a `git archive`
# (source-commit.cmake). Without either, both are "unknown", and the time
# that SOURCE_DATE_EPOCH gives the sources (scripts/package.sh sets it) is
# named beside.
foreach(required SOURCE_DIR OUTPUT PRODUCT BUILD_TYPE TOOLS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "write-buildinfo.cmake: -D${required}=... is required")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/source-commit.cmake)

vq_source_commit("${SOURCE_DIR}" commit time)
set(time_source "")
if(commit STREQUAL "")
  set(commit "unknown (neither a git checkout nor a git archive)")
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(time "$ENV{SOURCE_DATE_EPOCH}")
    set(time_source SOURCE_DATE_EPOCH)
  endif()
elseif(commit MATCHES "-dirty$")
  string(REGEX REPLACE "-dirty$" " with uncommitted changes" commit "${commit}")
endif()
if(time STREQUAL "")
  set(time_text unknown)
else()
  # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
  set(ENV{SOURCE_DATE_EPOCH} ${time})
  string(TIMESTAMP iso "%Y-%m-%dT%H:%M:%SZ" UTC)
  if(time_source STREQUAL "")
    set(time_text "${iso} (${time})")
  else()
    set(time_text "unknown; the sources are dated ${iso} (${time}, SOURCE_DATE_EPOCH)")
  endif()
endif()

file(READ ${TOOLS} tools)
set(text "${PRODUCT}\nbuild type: ${BUILD_TYPE}\ncommit: ${commit}\ncommit time: ${time_text}\n${tools}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
