# The project's compile and link flags, for the compilers that take them,
# and the helpers that give a target the flags of its kind. Included once by
# the top-level CMakeLists.txt; the other build files call the helpers. Only
# flags that belong to one thing stay beside it: the fuzz targets'
# instrumentation (clang only), GoogleTest's -w and one GCC warning that the
# allocation tests turn off.
#
# The flags are those of GNU-style drivers (GCC, and clang with its GNU front
# end, natively and for MinGW-w64), the only ones built and tested here. A
# compiler of another family gets none of them: Visual Studio's flags come
# with the first build that runs it. MINGW is true for GCC and for clang when
# they target MinGW-w64: both drive the MinGW linker, so the -Wl, flags go by it.

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$" AND NOT MSVC)
  set(VQ_GNU_STYLE_DRIVER ON)
else()
  set(VQ_GNU_STYLE_DRIVER OFF)
  message(WARNING "${CMAKE_CXX_COMPILER_ID} is not a GNU-style compiler: "
                  "the build sets none of its warning, reproducibility or linker flags")
endif()

# --- Every target, native or cross-built (C++ only: the resource compiler takes none of these)
if(VQ_GNU_STYLE_DRIVER)
  # -Wdate-time: __DATE__ and __TIME__ would make every build different.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wnon-virtual-dtor;-Wdate-time;-Werror>")
endif()

if(VQ_SANITIZE)
  if(NOT VQ_GNU_STYLE_DRIVER)
    message(FATAL_ERROR "VQ_SANITIZE needs GCC or clang (the native-sanitize preset)")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(MINGW)
  # Reproducible programs: the same sources give the same bytes, wherever they
  # were checked out or built. The last matching map wins, so the build
  # directory (often inside the sources) comes after the sources. The debug
  # information then names every source file by one absolute path of its own
  # (/vqPipeTools/client/..., which gdb's "set substitute-path" points at a
  # checkout). The linker writes no time stamp into the PE header.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/vqPipeTools;-ffile-prefix-map=${CMAKE_BINARY_DIR}=/vqPipeTools/build>")
  add_link_options(-static -Wl,--no-insert-timestamp)
  # Debug information in every object, so that a crash address of a shipped
  # program can be traced to its function and line. It changes no code: the
  # programs linked with -s below are the same bytes with or without it.
  set(VQ_DEBUG_INFO_OPTION "$<$<COMPILE_LANGUAGE:CXX>:-g>")
  add_compile_options("${VQ_DEBUG_INFO_OPTION}")
  # Release programs carry no symbol table: they are what the package ships.
  # A target with VQ_KEEP_SYMBOLS keeps its symbols and debug information:
  # the second link of a shipped program from which its debug file is taken
  # (packaging/CMakeLists.txt).
  add_link_options(
    "$<$<AND:$<CONFIG:Release,MinSizeRel>,$<NOT:$<BOOL:$<TARGET_PROPERTY:VQ_KEEP_SYMBOLS>>>>:-s>")
  # Nor code that nothing uses: each function in a section of its own, and the
  # linker drops the sections that nothing refers to, in the run-time libraries
  # as well. A smaller image loads faster. Not -fdata-sections: for PE targets
  # GCC 12 then puts zero-initialised objects into .data$ sections, so that
  # they take their whole size in the file (a 134 KB buffer of the benchmark's
  # minimal client did).
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release,MinSizeRel>>:-ffunction-sections>")
  add_link_options("$<$<CONFIG:Release,MinSizeRel>:-Wl,--gc-sections>")
  # Sections at whole pages in the file as in memory: the loader can then map
  # the image straight from the file, where 512-byte file alignment (the GNU
  # linker's default) makes Wine read every section into fresh memory at
  # each start. Costs up to a page of padding per section on disk.
  add_link_options(-Wl,--file-alignment=4096 -Wl,--section-alignment=4096)
endif()

# --- Kinds of Windows targets

# vq_windows_program(target): a GUI-subsystem program with a Unicode entry
# (wWinMain): no console, no window.
function(vq_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  if(MINGW)
    target_link_options(${target} PRIVATE -municode -mwindows)
    _vq_link_map(${target})
  endif()
endfunction()

# vq_console_program(target): a console program with the wide entry wmain.
function(vq_console_program target)
  if(MINGW)
    target_link_options(${target} PRIVATE -municode)
    _vq_link_map(${target})
  endif()
endfunction()

# The linker's map beside the program (bin/<program>.exe.map): which object
# of which library each part of the image comes from, and at which address.
# The symbols ZIP ships those of the packaged programs.
function(_vq_link_map target)
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
endfunction()

# vq_undecorated_exports(target name@bytes...): the DLL exports each WINAPI
# (__stdcall) function under its plain name, which GetProcAddress is given,
# not under the decorated one that the compilers make of it on x86 (other
# targets do not decorate). The MinGW linker undecorates every export; the
# names are there for a linker that must be given each one.
function(vq_undecorated_exports target)
  if(MINGW)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  endif()
endfunction()

# vq_no_automatic_exports(target): a DLL that marks nothing for export
# exports nothing. The MinGW linker would export all its symbols instead.
function(vq_no_automatic_exports target)
  if(MINGW)
    target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  endif()
endfunction()

# vq_runtime_free_library(target ENTRY symbol): with MinGW, a DLL without the
# C and C++ run-times: the entry is the given symbol (decorated, as the linker
# sees it) and kernel32.dll the only import. Nothing in it may need unwinding
# tables, and the compiler must not turn copy loops into calls of memcpy or
# memset, which are not there.
function(vq_runtime_free_library target)
  cmake_parse_arguments(ARG "" "ENTRY" "" ${ARGN})
  if(NOT MINGW)
    return()
  endif()
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-tree-loop-distribute-patterns)
  else()
    # clang recognises such loops only where it may call the library's functions.
    target_compile_options(${target} PRIVATE -fno-builtin)
  endif()
  target_link_options(${target} PRIVATE -nostdlib -Wl,-e,${ARG_ENTRY})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The clang toolchain's -pthread names a run-time library, which -nostdlib leaves out.
    target_link_options(${target} PRIVATE -Wno-unused-command-line-argument)
  endif()
  target_link_libraries(${target} PRIVATE kernel32)
endfunction()

# vq_debug_info_only_where_kept(): in the calling folder and those below it,
# whose objects go only into programs that nothing ships or traces (test
# programs), debug information only in the configurations that keep it:
# their Release link strips it again (-s above), and writing it costs about a
# third of each such object's compile time. The programs come out the same
# bytes either way.
function(vq_debug_info_only_where_kept)
  if(NOT MINGW)
    return()
  endif()
  get_property(options DIRECTORY PROPERTY COMPILE_OPTIONS)
  list(REMOVE_ITEM options "${VQ_DEBUG_INFO_OPTION}")
  list(APPEND options "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Release,MinSizeRel>>>:-g>")
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "${options}")
endfunction()
