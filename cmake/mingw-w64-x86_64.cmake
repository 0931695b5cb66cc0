# Cross-compiles Brixland (and its SDL3 and GoogleTest) for 64-bit Windows
# with Debian's mingw-w64 toolchain, for example:
#
#   cmake -S . -B build/windows -G Ninja \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#       -DBRIX_MINGW_DEPS="<sdl3 prefix>;<googletest prefix>"
#
# scripts/setup-windows installs the toolchain and Wine and builds the
# dependencies; scripts/test and scripts/package-windows pass their prefixes.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: std::thread and std::mutex need it with GCC 12.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Windows 10 is the oldest system the program is built for.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")

# The runtime of the compiler (libgcc, libstdc++, winpthread) is linked into
# every program and DLL, so that a program needs nothing but the system's
# DLLs and SDL3.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Libraries and packages come from the toolchain's own tree and from the
# prefixes that scripts/setup-windows built; never from the host.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRIX_MINGW_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${BRIX_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the test programs under Wine.
find_program(BRIX_WINE NAMES wine wine64)
if(BRIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIX_WINE})
endif()
