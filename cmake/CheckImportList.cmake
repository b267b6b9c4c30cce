# Checks every function that the built Windows images import against the
# list of imports that the project keeps (cmake/windows-imports.txt): each
# import must be in it, as DLL!function, and the minimum Windows version that
# Microsoft documents for it, which the list gives, must not be above the
# floor (Windows 7 SP1). An import that is not in the list is a call that no
# one has checked on the oldest supported system; the message says how to
# add it.
#
#   cmake -DOBJDUMP=tool[,tool] (-DFOLDER=dir | -DIMAGES=a.exe,b.dll) -DLISTS=list.txt[,more.txt]
#         -DFLOOR=7 -P CheckImportList.cmake
#
# FOLDER: every .exe and .dll in it. A list holds one import a line,
# "DLL!function<blanks>version", version one of XP, Vista, 7, 8, 8.1, 10;
# '#' begins a comment. DLL names are compared without regard to case.
foreach(required OBJDUMP LISTS FLOOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckImportList.cmake: -D${required}=... is required")
  endif()
endforeach()

set(_versions XP Vista 7 8 8.1 10)
list(FIND _versions "${FLOOR}" floor_rank)
if(floor_rank LESS 0)
  message(FATAL_ERROR "CheckImportList.cmake: FLOOR ${FLOOR} is none of ${_versions}")
endif()

# The lists: each import's version, as the variable "version_<dll>!<function>".
set(listed_count 0)
string(REPLACE "," ";" _list_files "${LISTS}")
foreach(list_file IN LISTS _list_files)
  file(STRINGS ${list_file} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z0-9_.-]+)!([A-Za-z0-9_@?$]+)[ \t]+([A-Za-z0-9.]+)$")
      message(FATAL_ERROR "${list_file}: \"${line}\" is not DLL!function and a version")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    set(function "${CMAKE_MATCH_2}")
    set(version "${CMAKE_MATCH_3}")
    list(FIND _versions "${version}" rank)
    if(rank LESS 0)
      message(FATAL_ERROR "${list_file}: the version of ${dll}!${function}, ${version}, is none of ${_versions}")
    endif()
    set("version_${dll}_${function}" ${version})
    math(EXPR listed_count "${listed_count} + 1")
  endforeach()
endforeach()

if(DEFINED FOLDER)
  file(GLOB IMAGES ${FOLDER}/*.exe ${FOLDER}/*.dll)
else()
  string(REPLACE "," ";" IMAGES "${IMAGES}")
endif()
if(NOT IMAGES)
  message(FATAL_ERROR "CheckImportList.cmake: no image to check")
endif()

string(REPLACE "," ";" objdump_tools "${OBJDUMP}")
set(problems)
set(checked 0)
foreach(image IN LISTS IMAGES)
  # The first of the tools that reads the image: the folder may hold images
  # of the other architecture (the WoW64 tests' 64-bit server and library).
  set(result 1)
  set(all_errors)
  foreach(tool IN LISTS objdump_tools)
    execute_process(COMMAND ${tool} -p ${image} OUTPUT_VARIABLE headers ERROR_VARIABLE errors
                    RESULT_VARIABLE result)
    if(result EQUAL 0)
      break()
    endif()
    string(APPEND all_errors "${errors}")
  endforeach()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "none of ${objdump_tools} can read ${image}: ${all_errors}")
  endif()
  get_filename_component(name ${image} NAME)
  # The import tables: a "DLL Name:" line, then one line per function,
  # "<vma> <hint> <name>" (the only lines of that form in the headers).
  string(REGEX MATCHALL "DLL Name: [^\r\n]+|\n\t[0-9a-fA-F]+\t +[0-9]+ +[A-Za-z0-9_@?$]+" entries "${headers}")
  set(dll "")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DLL Name: ([^ \t]+)")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
    elseif(dll AND entry MATCHES " ([A-Za-z0-9_@?$]+)$")
      set(function "${CMAKE_MATCH_1}")
      math(EXPR checked "${checked} + 1")
      set(key "version_${dll}_${function}")
      if(NOT DEFINED "${key}")
        list(APPEND problems "${name} imports ${dll}!${function}, which the list does not hold: add it with "
                             "the minimum Windows version that Microsoft documents for it (in that DLL)")
      else()
        set(version "${${key}}")
        list(FIND _versions "${version}" rank)
        if(rank GREATER floor_rank)
          list(APPEND problems "${name} imports ${dll}!${function}, documented from Windows ${version}, "
                               "newer than the floor, Windows ${FLOOR}")
        endif()
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Imports that are not checked against Windows ${FLOOR}:\n  ${text}")
endif()
list(LENGTH IMAGES image_count)
message(STATUS "${image_count} images, ${checked} imports: each in the list (${listed_count} entries), "
               "none newer than Windows ${FLOOR}")
