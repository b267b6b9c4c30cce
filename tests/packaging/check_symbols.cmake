# The symbols ZIP's files of one packaged program belong to that program: the
# image they were taken from has the program's sections at the same
# addresses with the same bytes, its image base is the one the pages name,
# and the debug file turns the address that the map gives the program's
# entry into that function and a line of its source.
#   cmake -DOBJCOPY=tool -DOBJDUMP=tool -DADDR2LINE=tool -DPROGRAM=exe -DIMAGE=exe
#         -DDEBUG_FILE=file -DMAP=file -DENTRY=symbol -DWORK=dir -P check_symbols.cmake
foreach(required OBJCOPY OBJDUMP ADDR2LINE PROGRAM IMAGE DEBUG_FILE MAP ENTRY WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_symbols.cmake: -D${required}=... is required")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})

# The sections that are loaded: name, size and address of each.
function(loaded_sections file out)
  execute_process(COMMAND ${OBJDUMP} -h ${file} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "\n +[0-9]+ +[^ ]+ +[0-9a-f]+ +[0-9a-f]+" rows "${table}")
  set(sections)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "\n +[0-9]+ +([^ ]+) +([0-9a-f]+) +([0-9a-f]+)" "\\1;\\2 \\3" row "${row}")
    list(GET row 0 name)
    list(GET row 1 place)
    # Without a symbol table a section's name keeps its first 8 characters
    # (.eh_frame becomes .eh_fram).
    string(SUBSTRING "${name}" 0 8 name)
    if(NOT name MATCHES "^\\.(debug|gnu_deb)")
      list(APPEND sections "${name} ${place}")
    endif()
  endforeach()
  set(${out} "${sections}" PARENT_SCOPE)
endfunction()

loaded_sections(${PROGRAM} program_sections)
loaded_sections(${IMAGE} image_sections)
if(NOT program_sections STREQUAL image_sections)
  message(FATAL_ERROR "The symbols' image of ${PROGRAM} has other sections than the program:\n"
                      "  program: ${program_sections}\n  image:   ${image_sections}")
endif()
foreach(section IN ITEMS .text .rdata .data)
  foreach(file IN ITEMS PROGRAM IMAGE)
    execute_process(COMMAND ${OBJCOPY} -O binary --only-section=${section} ${${file}} ${WORK}/${file}${section}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${OBJCOPY} cannot take ${section} out of ${${file}}")
    endif()
    file(SHA256 ${WORK}/${file}${section} ${file}_sum)
  endforeach()
  if(NOT PROGRAM_sum STREQUAL IMAGE_sum)
    message(FATAL_ERROR "${section} of ${PROGRAM} differs from that of the image its debug file comes from")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers)
if(NOT headers MATCHES "\nImageBase[ \t]+00400000")
  message(FATAL_ERROR "${PROGRAM}'s image base is not 0x00400000, which the pages on crash addresses name")
endif()

file(STRINGS ${MAP} lines REGEX "^ +0x[0-9a-f]+ +${ENTRY}$")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${MAP} names ${ENTRY} ${count} times, not once")
endif()
string(REGEX MATCH "0x[0-9a-f]+" address "${lines}")
# With -i the functions inlined at the address come first; the last one is
# the function whose code holds it.
execute_process(COMMAND ${ADDR2LINE} -f -i -e ${DEBUG_FILE} ${address} OUTPUT_VARIABLE found RESULT_VARIABLE failed)
string(REGEX REPLACE "@[0-9]+$" "" function "${ENTRY}")
if(failed OR NOT found MATCHES "(^|\n)_?${function}(@[0-9]+)?\n[^\n]*[a-z0-9_]+\\.cpp:[1-9][0-9]*\n$")
  message(FATAL_ERROR "${ADDR2LINE} on ${DEBUG_FILE} turns ${address} (${ENTRY} in the map) into:\n${found}")
endif()
string(REPLACE "\n" " " found "${found}")
message(STATUS "${PROGRAM}: sections as in its image; ${address} is ${found}")
