# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model: std::thread and
# std::mutex need it). Tests run through wine.
set(CMAKE_SYSTEM_NAME Windows)
# mingw-w64-i686.cmake sets ZV_MINGW_ARCH to i686 and reads this file.
if(NOT ZV_MINGW_ARCH)
  set(ZV_MINGW_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${ZV_MINGW_ARCH})
set(ZV_MINGW_PREFIX ${ZV_MINGW_ARCH}-w64-mingw32)
# Called by name: with both thread models installed the plain name points to the win32 one.
set(CMAKE_C_COMPILER ${ZV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZV_MINGW_PREFIX}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all wine)
set(PKG_CONFIG_EXECUTABLE ${ZV_MINGW_PREFIX}-pkg-config CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${ZV_MINGW_PREFIX})
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
