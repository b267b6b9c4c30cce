# Cross build of the 64-bit Windows parts (the server kit, the reference
# server and logging library, and the tests that run as 64-bit programs)
# with Debian's clang over the MinGW-w64 x86_64 libraries, as
# clang-mingw-i686.cmake does for the 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VQ_MINGW_TRIPLE x86_64-w64-mingw32)
set(VQ_RC_TARGET pe-x86-64)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
