# Test servers and loggers: one source built once for each behaviour, fixed at
# compile time, as the client starts a server with its own command line and
# loads a logger by name: the test that stages either cannot tell it what to do.
#
# vq_add_test_variants(FAMILY family SOURCES source... [LINK library...] [CONSOLE_WHEN KEY=VALUE]
#                      [LIBRARY [EXPORTS name@bytes...]] [DEFAULTS KEY=VALUE...]
#                      VARIANTS name[:KEY=VALUE[,KEY=VALUE...]]... [TARGETS list])
# Each variant is the target family_name: a GUI-subsystem program (a console
# one where its definitions hold CONSOLE_WHEN), or with LIBRARY a DLL of that
# name whose EXPORTS are undecorated; compiled with DEFAULTS in their order, the
# ones it names with its values (a key that DEFAULTS lacks is an error: a
# misspelt one would build the default). TARGETS appends the targets to list.
include_guard(GLOBAL)

function(vq_add_test_variants)
  cmake_parse_arguments(ARG "LIBRARY" "FAMILY;CONSOLE_WHEN;TARGETS" "SOURCES;LINK;EXPORTS;DEFAULTS;VARIANTS" ${ARGN})
  set(targets)
  foreach(variant IN LISTS ARG_VARIANTS)
    string(REPLACE ":" ";" changes "${variant}")
    list(POP_FRONT changes name)
    string(REPLACE "," ";" changes "${changes}")
    set(definitions ${ARG_DEFAULTS})
    foreach(change IN LISTS changes)
      string(REGEX REPLACE "=.*" "" key "${change}")
      if(NOT ";${ARG_DEFAULTS};" MATCHES ";${key}=")
        message(FATAL_ERROR "vq_add_test_variants(${ARG_FAMILY}): variant ${name} sets ${key}, which is none "
                            "of the DEFAULTS; add it there with the value that the other variants build")
      endif()
      list(TRANSFORM definitions REPLACE "^${key}=.*" "${change}")
    endforeach()
    set(target ${ARG_FAMILY}_${name})
    if(ARG_LIBRARY)
      add_library(${target} SHARED ${ARG_SOURCES})
      set_target_properties(${target} PROPERTIES PREFIX "")
      if(ARG_EXPORTS)
        vq_undecorated_exports(${target} ${ARG_EXPORTS})
      endif()
    else()
      add_executable(${target} ${ARG_SOURCES})
      if(ARG_CONSOLE_WHEN AND ARG_CONSOLE_WHEN IN_LIST definitions)
        vq_console_program(${target})
      else()
        vq_windows_program(${target})
      endif()
    endif()
    target_compile_definitions(${target} PRIVATE ${definitions})
    target_link_libraries(${target} PRIVATE ${ARG_LINK})
    list(APPEND targets ${target})
  endforeach()
  if(ARG_TARGETS)
    set(${ARG_TARGETS} ${${ARG_TARGETS}} ${targets} PARENT_SCOPE)
  endif()
endfunction()
