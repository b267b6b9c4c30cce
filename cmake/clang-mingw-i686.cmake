# Cross build of the same 32-bit Windows programs with Debian's clang in
# place of GCC: clang compiles, LLVM's windres compiles the resources, and
# everything else is what the GCC build (mingw-i686.cmake) uses: Debian's
# MinGW-w64 headers, import libraries and start-up code, its GNU linker and
# binary tools, and GCC's C++ library and run-time support of the -posix
# flavour (GoogleTest needs std::mutex). A second compiler keeps the sources
# and the build files free of one compiler's habits.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VQ_MINGW_TRIPLE i686-w64-mingw32)
set(VQ_RC_TARGET pe-i386)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
