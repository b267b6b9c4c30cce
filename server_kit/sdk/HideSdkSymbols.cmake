# Run by cmake --install on the SDK's libraries as installed, with
# LIBRARIES (their paths), NM, OBJCOPY and AR (MinGW's binutils) and WORK (a
# scratch folder). A server links these libraries beside its own code, so a
# name of the libraries that the server also defines would take the place of
# one or the other: a function or object of the same name fails to link, or
# links silently where one of them is inline or the archive's member is never
# pulled, and the server then runs the wrong code. Only the names in the
# namespace vq are the kit's to give; every other global name that the
# libraries define (the floors' and platform layer's functions, the table
# of Win32 calls, the inline functions and template code they hold) is given
# a name of the kit's own, in every member alike, so that the members still
# find one another and nothing a server defines can meet them.
#
# The debug information goes too: a server's linker error then names the
# library and its member, not source files of this repository that the SDK
# does not hold. Every step is deterministic, so the SDK's ZIP stays
# reproducible.
cmake_policy(VERSION 3.25)

# Public: the kit's namespace, also inside other names (std::vector<vq::...>
# code that a server instantiates from the headers itself), and the names
# that the tools give to sections and weak defaults (.weak.*, beginning with a dot).
set(_public_pattern "(^\\.|N2vq|NK2vq)")
set(_prefix "__vqkit_")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Every member of every library, in its library's order.
set(_index 0)
set(_folders)
foreach(library IN LISTS LIBRARIES)
  set(folder "${WORK}/${_index}")
  math(EXPR _index "${_index} + 1")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${AR}" t "${library}" OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" members "${members}")
  string(REPLACE "\n" ";" members "${members}")
  list(REMOVE_DUPLICATES members)
  execute_process(COMMAND "${AR}" x "${library}" WORKING_DIRECTORY "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  set(_members_${_index} "${members}")
  list(APPEND _folders "${_index}")
endforeach()

# The global names that the members define and that are not public (an
# inline function or template code is defined in each member that uses it).
set(_names)
foreach(index IN LISTS _folders)
  math(EXPR folder_index "${index} - 1")
  foreach(member IN LISTS _members_${index})
    execute_process(COMMAND "${NM}" -g --defined-only "${WORK}/${folder_index}/${member}"
      OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
        set(name "${CMAKE_MATCH_1}")
        if(NOT name MATCHES "${_public_pattern}")
          list(APPEND _names "${name}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _names)
set(_map "")
foreach(name IN LISTS _names)
  string(APPEND _map "${name} ${_prefix}${name}\n")
endforeach()
file(WRITE "${WORK}/renames.txt" "${_map}")

# Each member renamed and without debug information, each library made again
# of its members in their order.
foreach(index IN LISTS _folders)
  math(EXPR folder_index "${index} - 1")
  list(GET LIBRARIES ${folder_index} library)
  set(objects)
  foreach(member IN LISTS _members_${index})
    set(object "${WORK}/${folder_index}/${member}")
    execute_process(COMMAND "${OBJCOPY}" --strip-debug "--redefine-syms=${WORK}/renames.txt" "${object}"
      COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND objects "${object}")
  endforeach()
  file(REMOVE "${library}")
  execute_process(COMMAND "${AR}" rcsD "${library}" ${objects} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(REMOVE_RECURSE "${WORK}")
