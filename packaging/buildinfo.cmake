# BUILDINFO: what the programs were built from and with, in the top folder of
# every ZIP (component "common"). The tools' versions are read here, when the
# build is configured; the commit at every build (the target vq_buildinfo,
# which rewrites the file only when its text changes), by
# write-buildinfo.cmake. Nothing in it depends on the time of the build or
# on its folders, so two builds of the same sources with the same tools give
# the same file.

set(VQ_BUILDINFO ${CMAKE_BINARY_DIR}/BUILDINFO)

# _vq_debian_package(path out): "<package> <version>" of the Debian package
# that installed path; empty where there is no such package or no dpkg.
function(_vq_debian_package path out)
  set(${out} "" PARENT_SCOPE)
  find_program(VQ_DPKG_QUERY dpkg-query)
  if(NOT VQ_DPKG_QUERY OR NOT EXISTS "${path}")
    return()
  endif()
  file(REAL_PATH "${path}" real_path)
  foreach(candidate IN ITEMS "${real_path}" "${path}")
    execute_process(COMMAND ${VQ_DPKG_QUERY} -S ${candidate} OUTPUT_VARIABLE owner
                    RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND owner MATCHES "^([^,: ]+)(, [^:]+)?: ")
      set(package ${CMAKE_MATCH_1})
      execute_process(COMMAND ${VQ_DPKG_QUERY} -W --showformat=\${Version} ${package} OUTPUT_VARIABLE version
                      RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT failed)
        set(${out} "${package} ${version}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# _vq_first_line(out command...): the first line of what the command prints, or "unknown".
function(_vq_first_line out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed ERROR_QUIET)
  string(REGEX MATCH "^[^\r\n]+" line "${text}")
  if(failed OR line STREQUAL "")
    set(line unknown)
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# _vq_tool_line(out path): the first line of `path --version`, and the
# Debian package of path where there is one.
function(_vq_tool_line out path)
  if(NOT IS_ABSOLUTE "${path}")
    find_program(found ${path} NO_CACHE)
    if(found)
      set(path ${found})
    endif()
  endif()
  _vq_first_line(line ${path} --version)
  _vq_debian_package("${path}" package)
  if(package)
    string(APPEND line " (Debian package ${package})")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# _vq_library_line(out file): the Debian package of the library file that the
# compiler links, as the compiler finds it, or "unknown".
function(_vq_library_line out file)
  set(flags)
  if(CMAKE_CXX_COMPILER_TARGET)
    list(APPEND flags --target=${CMAKE_CXX_COMPILER_TARGET})
  endif()
  if(CMAKE_SYSROOT)
    list(APPEND flags --sysroot=${CMAKE_SYSROOT})
  endif()
  separate_arguments(link_flags UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${link_flags} -print-file-name=${file}
                  OUTPUT_VARIABLE path ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(line unknown)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    _vq_debian_package("${path}" package)
    if(package)
      set(line "Debian package ${package}")
    else()
      set(line "${file} of ${CMAKE_CXX_COMPILER}")
    endif()
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The MinGW-w64 headers' own version, from the header that defines it.
set(_vq_mingw_headers unknown)
find_file(VQ_MINGW_VERSION_HEADER _mingw_mac.h NO_CACHE)
if(VQ_MINGW_VERSION_HEADER)
  file(STRINGS ${VQ_MINGW_VERSION_HEADER} _vq_defines REGEX "^#define __MINGW64_VERSION_(MAJOR|MINOR|BUGFIX) ")
  string(REGEX REPLACE "#define __MINGW64_VERSION_[A-Z]+ +" "" _vq_parts "${_vq_defines}")
  list(JOIN _vq_parts "." _vq_mingw_headers)
  _vq_debian_package(${VQ_MINGW_VERSION_HEADER} _vq_package)
  if(_vq_package)
    string(APPEND _vq_mingw_headers " (Debian package ${_vq_package})")
  endif()
endif()

_vq_tool_line(_vq_compiler ${CMAKE_CXX_COMPILER})
_vq_library_line(_vq_cxx_runtime libstdc++.a)
_vq_library_line(_vq_crt libmsvcrt.a)
_vq_tool_line(_vq_linker ${CMAKE_LINKER})
_vq_tool_line(_vq_resource_compiler ${CMAKE_RC_COMPILER})

set(VQ_BUILDINFO_TOOLS
  "compiler: ${_vq_compiler}"
  "C++ run-time (libstdc++ and libgcc, linked statically): ${_vq_cxx_runtime}"
  "MinGW-w64 headers: ${_vq_mingw_headers}"
  "MinGW-w64 run-time (CRT, linked statically): ${_vq_crt}"
  "linker: ${_vq_linker}"
  "resource compiler: ${_vq_resource_compiler}")
string(REPLACE ";" "\n" _vq_tools_text "${VQ_BUILDINFO_TOOLS}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/buildinfo-tools.txt "${_vq_tools_text}\n")

add_custom_target(vq_buildinfo ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${VQ_BUILDINFO}
          "-DPRODUCT=${VQ_PRODUCT_NAME} ${PROJECT_VERSION}" -DBUILD_TYPE=$<CONFIG>
          -DTOOLS=${CMAKE_CURRENT_BINARY_DIR}/buildinfo-tools.txt
          -P ${CMAKE_CURRENT_SOURCE_DIR}/write-buildinfo.cmake
  BYPRODUCTS ${VQ_BUILDINFO}
  COMMENT "Writing BUILDINFO"
  VERBATIM)
