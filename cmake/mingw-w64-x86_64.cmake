# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which std::thread and GoogleTest need). Every program is
# linked statically, so that each .exe stands alone on a PC without the
# compiler's DLLs.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STOCK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STOCK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STOCK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${STOCK_MINGW}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${STOCK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# What runs a built program here (test discovery, the tests themselves).
# wine64 itself: the wine wrapper warns on every run of a machine without
# 32-bit Wine.
find_program(STOCK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(STOCK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${STOCK_WINE})
endif()
