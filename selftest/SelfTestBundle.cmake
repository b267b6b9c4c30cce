# What the Windows self-test bundle holds (scripts/selftest-bundle.sh zips
# it): every test that vq_add_wine_test registers runs in the bundle too, so
# a new Wine test joins it without a second list. At the end of the
# configuration the build writes, into ${CMAKE_BINARY_DIR}/selftest/:
#   selftest-manifest.txt  what vqSelfTest.exe runs: one line per test with
#                          its name, time limit, program and arguments, tab
#                          separated (selftest/manifest.h reads it);
#   selftest-files.txt     the files of the bundle, one path a line: vqSelfTest,
#                          the test programs, every program and library they
#                          depend on (add_dependencies: what they copy from
#                          beside themselves) and the files vq_selftest_files
#                          names.
# The target vq_selftest_bundle builds exactly these.
include_guard(GLOBAL)

# vq_selftest_add(NAME name TIMEOUT seconds COMMAND target args...)
function(vq_selftest_add)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  list(POP_FRONT ARG_COMMAND program)
  if(NOT TARGET ${program})
    message(FATAL_ERROR "vq_selftest_add(${ARG_NAME}): ${program} is not a target of this build; "
                        "the self-test bundle runs only the programs that the build makes")
  endif()
  foreach(argument IN LISTS ARG_COMMAND)
    if(argument MATCHES "[\t\n]")
      message(FATAL_ERROR "vq_selftest_add(${ARG_NAME}): an argument holds a tab or a line end, "
                          "which the manifest cannot carry: ${argument}")
    endif()
  endforeach()
  # The program writes its results for vqSelfTest through the listener
  # (selftest/test_results.h); once, though several entries run it.
  get_target_property(listening ${program} VQ_SELFTEST_LISTENING)
  if(NOT listening)
    target_link_libraries(${program} PRIVATE vq_selftest_results_listener)
    set_target_properties(${program} PROPERTIES VQ_SELFTEST_LISTENING ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY VQ_SELFTEST_ENTRIES ${ARG_NAME})
  set_property(GLOBAL PROPERTY VQ_SELFTEST_ENTRY_${ARG_NAME} ${ARG_TIMEOUT} ${program} ${ARG_COMMAND})
  get_property(deferred GLOBAL PROPERTY VQ_SELFTEST_WRITE_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY VQ_SELFTEST_WRITE_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vq_selftest_write)
  endif()
endfunction()

# vq_selftest_first(name...): the entries that lead the manifest, in this
# order, before the rest in the order they were added; the runner starts
# them first.
function(vq_selftest_first)
  set_property(GLOBAL PROPERTY VQ_SELFTEST_FIRST ${ARGN})
endfunction()

# vq_selftest_files(path...): files that are no target's output and that a
# test program reads from beside itself.
function(vq_selftest_files)
  set_property(GLOBAL APPEND PROPERTY VQ_SELFTEST_FILES ${ARGN})
endfunction()

# The programs and libraries among the targets and what they depend on.
function(_vq_selftest_runtime_targets out)
  set(pending ${ARGN})
  set(seen)
  set(runtime)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND runtime ${target})
    endif()
    get_target_property(dependencies ${target} MANUALLY_ADDED_DEPENDENCIES)
    if(dependencies)
      list(APPEND pending ${dependencies})
    endif()
  endwhile()
  set(${out} ${runtime} PARENT_SCOPE)
endfunction()

function(_vq_selftest_write)
  get_property(entries GLOBAL PROPERTY VQ_SELFTEST_ENTRIES)
  get_property(first GLOBAL PROPERTY VQ_SELFTEST_FIRST)
  foreach(name IN LISTS first)
    if(NOT name IN_LIST entries)
      message(FATAL_ERROR "vq_selftest_first: ${name} is no entry of the self-test bundle")
    endif()
  endforeach()
  if(first)
    list(REMOVE_ITEM entries ${first})
    list(PREPEND entries ${first})
  endif()
  set(manifest "# vqSelfTest manifest, written by the build: name, time limit in seconds, program, arguments\n")
  set(programs vqSelfTest)
  foreach(name IN LISTS entries)
    get_property(entry GLOBAL PROPERTY VQ_SELFTEST_ENTRY_${name})
    list(POP_FRONT entry timeout program)
    set(line "${name}\t${timeout}\t$<TARGET_FILE_NAME:${program}>")
    foreach(argument IN LISTS entry)
      string(APPEND line "\t${argument}")
    endforeach()
    string(APPEND manifest "${line}\n")
    list(APPEND programs ${program})
  endforeach()
  _vq_selftest_runtime_targets(runtime ${programs})
  set(files)
  foreach(target IN LISTS runtime)
    string(APPEND files "$<TARGET_FILE:${target}>\n")
  endforeach()
  get_property(extra_files GLOBAL PROPERTY VQ_SELFTEST_FILES)
  foreach(file IN LISTS extra_files)
    string(APPEND files "${file}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/selftest/selftest-manifest.txt CONTENT "${manifest}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/selftest/selftest-files.txt CONTENT "${files}")
  add_custom_target(vq_selftest_bundle DEPENDS ${runtime})
endfunction()
