# GoogleTest, and the helpers that register a test run under Wine and that
# compile a test program's sources in fewer, larger objects.

# The test programs (and GoogleTest, built here for Windows) are stripped
# when they are linked: their objects need no debug information.
vq_debug_info_only_where_kept()

include(${PROJECT_SOURCE_DIR}/selftest/SelfTestBundle.cmake)

if(WIN32)
  # Debian's googletest sources, cross-built with the same compiler. They are
  # not ours to keep warning-free, so their directory drops -Werror.
  set(VQ_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
  if(NOT EXISTS ${VQ_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${VQ_GTEST_SOURCE_DIR}: install Debian's googletest package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/gtest ${CMAKE_BINARY_DIR}/gtest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# The tests' Wine prefix is a 32-bit Windows (win32) for the 32-bit build, named so
# whether or not Wine's 64-bit half is installed, which would make a 64-bit
# prefix otherwise; a 64-bit Windows (win64) for the 64-bit build, whose
# programs need one.
if(VQ_WINDOWS_64)
  set(_vq_default_winearch win64)
else()
  set(_vq_default_winearch win32)
endif()
set(VQ_WINEARCH ${_vq_default_winearch} CACHE STRING "Architecture of the tests' Wine prefix: win32, or win64 (WoW64)")
set_property(CACHE VQ_WINEARCH PROPERTY STRINGS win32 win64)
# One wineserver for the whole ctest run: a test that starts its own makes
# ctest wait about 2.7 s for it to linger out.
if(WIN32 AND NOT TEST wine_start)
  set(_vq_wine_env
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
    "WINEARCH=${VQ_WINEARCH}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=")
  add_test(NAME wine_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh start)
  add_test(NAME wine_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 180 ENVIRONMENT "${_vq_wine_env}"
                       LABELS wine_session)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 ENVIRONMENT "${_vq_wine_env}"
                       LABELS wine_session)
endif()

# vq_add_wine_test(NAME name COMMAND target args... [TIMEOUT seconds])
# CTest prefixes the command with the cross-compiling emulator (wine). The
# test also joins the Windows self-test bundle, with the same program,
# arguments and time limit (see selftest/SelfTestBundle.cmake), and carries
# the label selftest_bundle: a run that runs the bundle itself runs the
# preset's other tests with ctest -LE selftest_bundle.
function(vq_add_wine_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  set_tests_properties(${ARG_NAME} PROPERTIES
    FIXTURES_REQUIRED wine
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${_vq_wine_env}"
    LABELS selftest_bundle)
  if(WIN32)
    vq_selftest_add(NAME ${ARG_NAME} TIMEOUT ${ARG_TIMEOUT} COMMAND ${ARG_COMMAND})
    # A test program measures what the shipped programs do only if it runs
    # as they do: with their manifest (the invoker's rights, so no UAC file
    # and registry virtualisation for a standard user; long-path aware; the
    # supported systems' own behaviour) and version information.
    list(GET ARG_COMMAND 0 program)
    if(TARGET ${program})
      get_target_property(described ${program} VQ_FILE_DESCRIPTION)
      if(NOT described)
        vq_program_resources(${program} DESCRIPTION "${program}: a test program of the self-test bundle")
        set_property(GLOBAL APPEND PROPERTY VQ_TEST_PROGRAM_TARGETS ${program})
      endif()
    endif()
  endif()
endfunction()

# vq_unity_by_folder(target): the target's sources of each folder under
# unit/ compile together, at most VQ_UNITY_TEST_GROUP of them in one object:
# GoogleTest's and the standard library's headers are then read, and their
# templates compiled and optimised, once for the group instead of once for
# each file. The files of one folder therefore share one unit of translation:
# the names in their anonymous namespaces must differ. Sources outside unit/
# compile alone. scripts/lint.sh turns it off (VQ_UNITY_TESTS): clang-tidy
# checks each file as it stands.
option(VQ_UNITY_TESTS "Compile the unit suite's files of each folder together" ON)
set(VQ_UNITY_TEST_GROUP 5 CACHE STRING "The most unit-suite files compiled together in one object")
function(vq_unity_by_folder target)
  if(NOT VQ_UNITY_TESTS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(folders "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "^unit/([^/]+)/")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    if(NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
      set(count_${folder} 0)
    endif()
    math(EXPR group "${count_${folder}} / ${VQ_UNITY_TEST_GROUP}")
    math(EXPR count_${folder} "${count_${folder}} + 1")
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP "${folder}_${group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
