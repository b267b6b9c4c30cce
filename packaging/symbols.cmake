# vq_program_symbols(program): the symbols ZIP's files of one packaged
# program (MinGW builds): its linker map, written by its own link, and a
# separate debug file with its symbol table and DWARF debug information.
#
# The shipped program is linked with -s and stays as it is. The debug file
# comes from a second link of the same object files, the same libraries and
# the same options without -s (the target <program>_symbols, its image in
# build/symbols/images/), whose debug sections objcopy --only-keep-debug takes
# into build/symbols/<program>.exe.debug. -g changes no code, so both links
# give the same sections at the same addresses; the test
# package_symbols_<program> compares them and looks an address up.
#
# Both install into bin/ of the component "symbols". Call it once every
# property of the program is set (from a deferred call).

# objcopy and addr2line of the MinGW-w64 binary tools, the ones beside their
# objdump (the pages show those, whichever compiler built the programs).
string(REGEX REPLACE "objdump([^/]*)$" "objcopy\\1" _vq_objcopy_guess "${CMAKE_OBJDUMP}")
find_program(VQ_MINGW_OBJCOPY NAMES ${_vq_objcopy_guess} ${CMAKE_OBJCOPY}
             DOC "objcopy of the MinGW-w64 binary tools, for the programs' debug files")
string(REGEX REPLACE "objdump([^/]*)$" "addr2line\\1" _vq_addr2line_guess "${CMAKE_OBJDUMP}")
find_program(VQ_MINGW_ADDR2LINE NAMES ${_vq_addr2line_guess} ${CMAKE_ADDR2LINE}
             DOC "addr2line of the MinGW-w64 binary tools, for the test of the programs' debug files")

function(vq_program_symbols program)
  if(NOT VQ_MINGW_OBJCOPY)
    message(FATAL_ERROR "vq_program_symbols: objcopy of the MinGW-w64 binary tools not found")
  endif()
  set(image ${program}_symbols)
  set(symbols_dir ${CMAKE_BINARY_DIR}/symbols)
  add_executable(${image} $<TARGET_OBJECTS:${program}>)
  get_target_property(name ${program} OUTPUT_NAME)
  if(NOT name)
    set(name ${program})
  endif()
  get_target_property(gui ${program} WIN32_EXECUTABLE)
  get_target_property(libraries ${program} LINK_LIBRARIES)
  get_target_property(options ${program} LINK_OPTIONS)
  # The program's own map stays the one its own link writes.
  list(FILTER options EXCLUDE REGEX "-Map=")
  set_target_properties(${image} PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${symbols_dir}/images
    LINKER_LANGUAGE CXX
    WIN32_EXECUTABLE "${gui}"
    LINK_OPTIONS "${options}"
    VQ_KEEP_SYMBOLS ON)
  if(libraries)
    target_link_libraries(${image} PRIVATE ${libraries})
  endif()

  set(debug_file ${symbols_dir}/${name}.exe.debug)
  # objcopy writes the time of day into the PE header unless SOURCE_DATE_EPOCH says otherwise.
  add_custom_command(TARGET ${image} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${VQ_MINGW_OBJCOPY} --only-keep-debug $<TARGET_FILE:${image}> ${debug_file}
    BYPRODUCTS ${debug_file}
    COMMENT "Taking the debug information of ${name}.exe into ${name}.exe.debug"
    VERBATIM)
  set_target_properties(${program} PROPERTIES VQ_SYMBOL_IMAGE ${image} VQ_DEBUG_FILE ${debug_file})
  install(FILES $<TARGET_FILE:${program}>.map ${debug_file} DESTINATION ${VQ_INSTALL_BINDIR}
          COMPONENT symbols)
endfunction()
