# Cross build of the Windows x64 module with Debian's MinGW-w64 (posix threads) compilers.
#
# CORVALIS_MINGW_PREFIX names the folder with the static MinGW image codecs that
# scripts/build-static-libraries.sh prepares (libpng, libjpeg, zlib and their pkg-config files).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVALIS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVALIS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVALIS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVALIS_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVALIS_MINGW_TRIPLE})
if(CORVALIS_MINGW_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${CORVALIS_MINGW_PREFIX}")
    # Only the codec folder's pkg-config files: the build host's must not leak into a Windows link.
    set(ENV{PKG_CONFIG_LIBDIR} "${CORVALIS_MINGW_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC does not keep the stack 32-byte aligned on Windows x64 (GCC bug 54412), so an aligned AVX move of
# a spilled value can fault; the assembler writes aligned moves as unaligned ones, which cost the same.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Everything static, so that the binaries need nothing but the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
