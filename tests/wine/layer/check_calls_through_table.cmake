# Fails when an object of the Win32 layer calls a Win32 function directly
# instead of through a call table: such a call is a reference to the
# function's import (__imp__Name@N, the @N of a WINAPI function), and only the
# tables' own objects may hold those. C run-time imports (no @N) are not Win32
# calls.
#
#   cmake -DNM=nm -DFILES=a.a;b.obj -DTABLE_OBJECTS=win32_calls.cpp.obj;... -P check_calls_through_table.cmake
foreach(variable IN ITEMS NM FILES TABLE_OBJECTS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_calls_through_table: ${variable} is not set")
  endif()
endforeach()

set(direct_calls "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${NM} -A -u ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_calls_through_table: ${NM} could not read ${file}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "__imp__[A-Za-z0-9_]+@[0-9]+$")
      continue()
    endif()
    set(in_table OFF)
    foreach(table IN LISTS TABLE_OBJECTS)
      if(line MATCHES "[:/]${table}:")
        set(in_table ON)
      endif()
    endforeach()
    if(NOT in_table)
      string(APPEND direct_calls "\n  ${line}")
    endif()
  endforeach()
endforeach()

if(direct_calls)
  message(FATAL_ERROR "These objects of the Win32 layer call Win32 functions directly:${direct_calls}\n"
    "Call them through a table: win32.Name(...) for what the programs call (VQ_WIN32_CALLS in "
    "platform/win32/win32_calls.h), kit_win32.Name(...) or checker_win32.Name(...) for what only the "
    "server kit or vqServerCheck calls (server_kit/win32/kit_calls_win32.h, "
    "checker/win32/checker_calls_win32.h), pipe_owner_win32.Name(...) for the queries of who serves a "
    "pipe (platform/win32/pipe_owner_calls_win32.h); a function not in its table yet takes one line there.")
endif()
list(LENGTH FILES count)
message(STATUS "check_calls_through_table: ${count} files, every Win32 call through the table")
