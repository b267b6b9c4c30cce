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
    "Call them through a table, as platform/win32/win32_calls.h says: win32.Name(...) for what more "
    "than one deliverable calls (VQ_WIN32_CALLS there), the deliverable's own table for what only it "
    "calls (client_win32, terminator_win32, kit_win32, checker_win32, load_win32, selftest_win32), pipe_owner_win32 or token_win32 for "
    "the shared calls of ntdll.dll and advapi32.dll; a function not in its table yet takes one line there.")
endif()
list(LENGTH FILES count)
message(STATUS "check_calls_through_table: ${count} files, every Win32 call through the table")
