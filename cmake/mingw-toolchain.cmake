# What both mingw-w64 cross builds share (included by mingw-i686.cmake and mingw-x86_64.cmake,
# which set TOOLCHAIN_PREFIX and CMAKE_SYSTEM_PROCESSOR): Debian's compilers of the posix thread
# model (GoogleTest needs std::mutex), widl of the same target, and the target's own root.
# Everything links statically, so the DLL imports only system libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CALVIX_WIDL ${TOOLCHAIN_PREFIX}-widl)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
