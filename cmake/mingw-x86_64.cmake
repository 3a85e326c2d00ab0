# Cross build for 64-bit Windows with Debian's mingw-w64: the same sources as the i686 build,
# for 64-bit processes.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
