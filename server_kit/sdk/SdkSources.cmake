# The kit's sources in the SDK (source/): the sources of the libraries that
# the SDK ships (VQ_SDK_LIBRARIES), every header of this repository that they
# include, directly or through another, and a CMake project that builds them
# as one static library with whatever compiler the project that adds it uses
# (source/CMakeLists.txt, from SourceCMakeLists.txt.in). A project built with
# Visual C++, which cannot link MinGW's C++ libraries, takes this form.

# The sources, as paths inside the repository.
set(VQ_SDK_SOURCES)
foreach(library IN LISTS VQ_SDK_LIBRARIES)
  get_target_property(sources ${library} SOURCES)
  get_target_property(folder ${library} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${folder}")
    file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${source}")
    list(APPEND VQ_SDK_SOURCES "${source}")
  endforeach()
endforeach()

# The headers that they reach, each included by its path in the repository
# ("support/vq_string.h"); system headers (<...>) are not followed.
set(VQ_SDK_SOURCE_HEADERS)
set(_vq_sdk_unread ${VQ_SDK_SOURCES})
while(_vq_sdk_unread)
  list(POP_FRONT _vq_sdk_unread file)
  file(STRINGS "${PROJECT_SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    if(header IN_LIST VQ_SDK_SOURCE_HEADERS)
      continue()
    endif()
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${header}")
      message(FATAL_ERROR "${file} includes \"${header}\", which is not a path inside the repository: "
                          "the SDK's sources could not hold it")
    endif()
    list(APPEND VQ_SDK_SOURCE_HEADERS "${header}")
    list(APPEND _vq_sdk_unread "${header}")
  endforeach()
endwhile()
list(SORT VQ_SDK_SOURCE_HEADERS)
# Re-read when one of them changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VQ_SDK_SOURCES} ${VQ_SDK_SOURCE_HEADERS})

foreach(file IN LISTS VQ_SDK_SOURCES VQ_SDK_SOURCE_HEADERS)
  get_filename_component(folder "${file}" DIRECTORY)
  install(FILES "${PROJECT_SOURCE_DIR}/${file}" DESTINATION "source/${folder}" ${_vq_sdk})
endforeach()

list(JOIN VQ_SDK_SOURCES "\n  " VQ_SDK_SOURCE_LINES)
list(JOIN VQ_SDK_SYSTEM_LIBRARIES " " VQ_SDK_SYSTEM_LIBRARY_LINE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SourceCMakeLists.txt.in ${CMAKE_CURRENT_BINARY_DIR}/source/CMakeLists.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/source/CMakeLists.txt DESTINATION source ${_vq_sdk})
