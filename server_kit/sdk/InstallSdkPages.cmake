# Installs the SDK's pages into docs/ (run by cmake --install, with
# VQ_SDK_PAGES naming them). The links from one of them to another stay; a link
# to a page that the SDK does not hold (the client's other pages, which are in
# the package) becomes its plain text, or, where the text is the page's file
# name, words that say where the page is, so that every link and file name
# of the SDK leads inside it. Links with a scheme and links within a page stay as they are.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(_vq_docs "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/docs")
set(_vq_names)
foreach(_vq_page IN LISTS VQ_SDK_PAGES)
  get_filename_component(_vq_name "${_vq_page}" NAME)
  list(APPEND _vq_names "${_vq_name}")
endforeach()

set(_vq_kit_note [[
This SDK holds the server kit, a small static library that does all of this
for a server written in C++: its headers in `include/`, its libraries in
`lib/` and a CMake package, with an example server in `examples/server/`;
[server-kit.md](server-kit.md) says how to write and build a server on it.
The reference server that that page describes is in the kit's source
repository, not in this SDK.
]])

file(MAKE_DIRECTORY "${_vq_docs}")
foreach(_vq_page IN LISTS VQ_SDK_PAGES)
  file(READ "${_vq_page}" _vq_text)
  string(REGEX MATCHALL "\\[[^]\n]*\\]\\([^)\n]*\\)" _vq_links "${_vq_text}")
  foreach(_vq_link IN LISTS _vq_links)
    string(REGEX REPLACE "^\\[(.*)\\]\\((.*)\\)$" "\\1" _vq_label "${_vq_link}")
    string(REGEX REPLACE "^\\[(.*)\\]\\((.*)\\)$" "\\2" _vq_target "${_vq_link}")
    string(REGEX REPLACE "#.*$" "" _vq_file "${_vq_target}")
    if(_vq_file STREQUAL "" OR _vq_target MATCHES ":" OR _vq_file IN_LIST _vq_names)
      continue()
    endif()
    # A label that names the page itself says where that page is instead.
    if(_vq_label MATCHES "^`?([A-Za-z0-9_.-]+)\\.md`?$")
      set(_vq_label "the page ${CMAKE_MATCH_1} of the client's package")
    endif()
    string(REPLACE "${_vq_link}" "${_vq_label}" _vq_text "${_vq_text}")
  endforeach()
  # The contract's word on the kit, which in the client's package says that
  # the kit is elsewhere, says in the SDK where the kit is in it.
  string(REGEX REPLACE "<!-- kit note -->\n[^<]*<!-- /kit note -->\n" "${_vq_kit_note}" _vq_text "${_vq_text}")
  get_filename_component(_vq_name "${_vq_page}" NAME)
  message(STATUS "Installing: ${_vq_docs}/${_vq_name}")
  file(WRITE "${_vq_docs}/${_vq_name}" "${_vq_text}")
endforeach()
cmake_policy(POP)
