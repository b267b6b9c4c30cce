# What the clang builds of both architectures share (clang-mingw-i686.cmake,
# clang-mingw-x86_64.cmake): each names CMAKE_SYSTEM_PROCESSOR, its
# MinGW-w64 triple (VQ_MINGW_TRIPLE) and its resource format (VQ_RC_TARGET),
# then includes this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${VQ_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${VQ_MINGW_TRIPLE})
# LLVM's resource compiler behind GNU windres's options; it preprocesses with
# clang. Debian installs it under its version's name only.
find_program(VQ_LLVM_WINDRES NAMES llvm-windres llvm-windres-14)
if(NOT VQ_LLVM_WINDRES)
  message(FATAL_ERROR "llvm-windres not found: sh scripts/install-deps.sh installs it (Debian's llvm package)")
endif()
set(CMAKE_RC_COMPILER ${VQ_LLVM_WINDRES})
set(CMAKE_RC_FLAGS_INIT "--target=${VQ_RC_TARGET}")
# The MinGW-w64 binary tools, as the GCC build has them (CMake would take
# LLVM's where they are installed).
foreach(tool ar ranlib objdump strip)
  string(TOUPPER ${tool} variable)
  find_program(CMAKE_${variable} ${VQ_MINGW_TRIPLE}-${tool} REQUIRED)
endforeach()

# The MinGW-w64 tree as the sysroot: clang then searches its headers and
# libraries only, and none of the build machine's own in /usr/include and
# /usr/lib.
set(CMAKE_SYSROOT /usr/${VQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${VQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# GCC's own folder for this target (the one that holds libgcc.a), which clang
# does not find by itself: Debian names it 12-posix, not by a version alone.
execute_process(
  COMMAND ${VQ_MINGW_TRIPLE}-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE _vq_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _vq_libgcc_result ERROR_QUIET)
if(NOT _vq_libgcc_result EQUAL 0 OR NOT EXISTS "${_vq_libgcc}")
  message(FATAL_ERROR "clang's MinGW build takes the C++ library of ${VQ_MINGW_TRIPLE}-g++-posix, "
                      "which is not installed: sh scripts/install-deps.sh installs it")
endif()
get_filename_component(_vq_gcc_dir "${_vq_libgcc}" DIRECTORY)

# Its C++ headers, searched before the MinGW-w64 C headers as GCC searches
# them (<cstdlib> reaches <stdlib.h> with #include_next).
set(_vq_cxx_headers ${_vq_gcc_dir}/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${_vq_cxx_headers} -isystem ${_vq_cxx_headers}/${VQ_MINGW_TRIPLE} -isystem ${_vq_cxx_headers}/backward")
# Its libraries (-L), and its crtbegin.o and crtend.o (-B) in place of the
# MinGW-w64 ones, which do not register the DWARF unwind tables: without
# them no exception is ever caught. -pthread puts winpthreads into the
# run-time libraries' group, after libgcc_eh, which needs it in the -posix
# flavour.
# The GNU linker then warns that some "duplicate section `.rdata$_ZTS...' has
# different size": clang and GCC each keep a copy of a standard exception
# class's type name, the same bytes, which GCC pads. It keeps one; harmless.
set(_vq_link_flags "-B${_vq_gcc_dir} -L${_vq_gcc_dir} -pthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_vq_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_vq_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_vq_link_flags}")
