# vq_other_architecture_build(NAME name TARGETS target... FILES file...):
# builds the given targets of this repository for the other architecture
# (i686 in a 64-bit build, x86_64 in a 32-bit one), with the same compiler
# and build type, in <build>/<name>, as a project of its own without tests
# or install rules. FILES are what that build puts into its bin/ folder and
# this build uses; the target <name> makes them. The 64-bit SDK ships the
# 32-bit vqServerCheck.exe made so, and the WoW64 tests run the 64-bit
# reference server and logging library beside the 32-bit client: each build
# tree holds all it needs, whichever preset was built before it.
include(ExternalProject)

function(vq_other_architecture_build)
  cmake_parse_arguments(ARG "" "NAME" "TARGETS;FILES" ${ARGN})
  if(NOT CMAKE_TOOLCHAIN_FILE)
    message(FATAL_ERROR "${ARG_NAME}: the other architecture's build takes the toolchain file of this one's")
  endif()
  if(CMAKE_TOOLCHAIN_FILE MATCHES "i686")
    string(REPLACE "i686" "x86_64" toolchain "${CMAKE_TOOLCHAIN_FILE}")
  else()
    string(REPLACE "x86_64" "i686" toolchain "${CMAKE_TOOLCHAIN_FILE}")
  endif()
  if(NOT EXISTS "${toolchain}")
    message(FATAL_ERROR "${ARG_NAME}: no toolchain file ${toolchain} for the other architecture")
  endif()
  set(binary ${CMAKE_BINARY_DIR}/${ARG_NAME})
  list(TRANSFORM ARG_FILES PREPEND ${binary}/bin/ OUTPUT_VARIABLE outputs)
  # Under make, the build is a recursive make of this one, which shares its
  # compile jobs (-j); a make started by cmake --build would compile one
  # file at a time.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(build_command $(MAKE) ${ARG_TARGETS})
  else()
    set(build_command ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${ARG_TARGETS})
  endif()
  ExternalProject_Add(${ARG_NAME}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary}
    CMAKE_ARGS --toolchain ${toolchain} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVQ_BUILD_TESTS=OFF -DVQ_INSTALL=OFF
    BUILD_COMMAND ${build_command}
    INSTALL_COMMAND ""
    # Its own build decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${outputs}
    USES_TERMINAL_BUILD OFF)
  set_property(TARGET ${ARG_NAME} PROPERTY VQ_OUTPUTS ${outputs})
endfunction()
