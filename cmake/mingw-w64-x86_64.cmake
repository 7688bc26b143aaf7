# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KDK_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model where Debian ships both (GoogleTest needs std::mutex).
find_program(CMAKE_CXX_COMPILER NAMES ${KDK_MINGW_PREFIX}-g++-posix ${KDK_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KDK_MINGW_PREFIX}-gcc-posix ${KDK_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${KDK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KDK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: no MinGW runtime DLLs needed next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Run cross-built test programs (gtest discovery) under Wine.
find_program(KDK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KDK_WINE64 NAMES wine64)
if(KDK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KDK_WINE64})
endif()
