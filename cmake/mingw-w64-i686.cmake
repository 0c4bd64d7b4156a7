# Cross build for 32-bit Windows: the 64-bit toolchain with Debian's i686 compilers. Its
# programs run under wine only with wine32 (i386) installed.
set(ZV_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
