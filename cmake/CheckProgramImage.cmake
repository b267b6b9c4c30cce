# Checks the headers of one built Windows image, whichever compiler made it:
#   cmake -DOBJDUMP=tool -DIMAGE=file -DIMPORTS=a.dll;b.dll [-DSUBSYSTEM=2] [-DBITS=64] -P CheckProgramImage.cmake
# The image must be PE32 (32-bit; PE32+ with BITS=64), import exactly the DLLs in IMPORTS (any
# other, such as a compiler's run-time DLL, means it was not linked
# statically) and, when SUBSYSTEM is given, be of that subsystem (2: GUI).
# Fails with a message that says which of them does not hold.
foreach(required OBJDUMP IMAGE IMPORTS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckProgramImage.cmake: -D${required}=... is required")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE headers ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${IMAGE}: ${errors}")
endif()

set(problems)
if(BITS STREQUAL "64")
  if(NOT headers MATCHES "\nMagic[ \t]+020b")
    list(APPEND problems "it is not a PE32+ (64-bit) image")
  endif()
elseif(NOT headers MATCHES "\nMagic[ \t]+010b")
  list(APPEND problems "it is not a PE32 (32-bit) image")
endif()
if(DEFINED SUBSYSTEM)
  string(REGEX MATCH "\nSubsystem[ \t]+([0-9a-fA-F]+)" found "${headers}")
  math(EXPR found_subsystem "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
  if(NOT found_subsystem EQUAL SUBSYSTEM)
    list(APPEND problems "its subsystem is ${found_subsystem}, not ${SUBSYSTEM}")
  endif()
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${headers}")
set(imports)
foreach(name IN LISTS names)
  string(REPLACE "DLL Name: " "" name "${name}")
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
endforeach()
list(SORT imports)
string(TOLOWER "${IMPORTS}" expected)
list(SORT expected)
if(NOT imports STREQUAL expected)
  list(APPEND problems "it imports [${imports}], not exactly [${expected}]")
endif()

if(problems)
  list(JOIN problems "; " text)
  message(FATAL_ERROR "${IMAGE}: ${text}")
endif()
if(BITS STREQUAL "64")
  message(STATUS "${IMAGE}: PE32+, imports ${imports}")
else()
  message(STATUS "${IMAGE}: PE32, imports ${imports}")
endif()
