# vq_program_resources(target DESCRIPTION text)
# Gives a Windows program its version information and its application
# manifest, both configured from the templates beside this file with the
# project's version and product fields, and compiled as the RC language
# (windres with MinGW: GNU's with GCC, LLVM's with clang; rc with Visual
# Studio). Its C++ sources get the same product name and version as
# VQ_PRODUCT_NAME and VQ_PRODUCT_VERSION (text literals), for a --version.

set(_vq_resources_dir ${CMAKE_CURRENT_LIST_DIR})

# Windows version numbers have four parts: the project's, then 0 for any part
# it leaves out (VQ_VERSION_PARTS: major;minor;patch;tweak).
set(VQ_VERSION_PARTS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VQ_VERSION_PARTS 0)
  else()
    list(APPEND VQ_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN VQ_VERSION_PARTS "," VQ_VERSION_COMMA)
list(JOIN VQ_VERSION_PARTS "." VQ_VERSION_DOTTED)

function(vq_program_resources target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "vq_program_resources(${target}): DESCRIPTION is required")
  endif()

  get_target_property(VQ_PROGRAM_NAME ${target} OUTPUT_NAME)
  if(NOT VQ_PROGRAM_NAME)
    set(VQ_PROGRAM_NAME ${target})
  endif()
  set(VQ_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  # Kept for the test that reads the resources back from the built program.
  set_target_properties(${target} PROPERTIES VQ_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(VQ_MANIFEST_IDENTITY "${VQ_PRODUCT_NAME}.${VQ_PROGRAM_NAME}")

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(VQ_MANIFEST_FILE ${out_dir}/${VQ_PROGRAM_NAME}.manifest)
  configure_file(${_vq_resources_dir}/program.manifest.in ${VQ_MANIFEST_FILE} @ONLY)
  configure_file(${_vq_resources_dir}/program.rc.in ${out_dir}/${VQ_PROGRAM_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${out_dir}/${VQ_PROGRAM_NAME}.rc)
  # The resource compiler does not report the manifest as a dependency.
  set_source_files_properties(${out_dir}/${VQ_PROGRAM_NAME}.rc PROPERTIES OBJECT_DEPENDS ${VQ_MANIFEST_FILE})

  # The same version for the program's own --version.
  target_compile_definitions(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:VQ_PRODUCT_NAME=\"${VQ_PRODUCT_NAME}\">"
    "$<$<COMPILE_LANGUAGE:CXX>:VQ_PRODUCT_VERSION=\"${PROJECT_VERSION}\">")
endfunction()
