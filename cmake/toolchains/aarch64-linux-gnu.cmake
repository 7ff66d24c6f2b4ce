# Cross build for 64-bit ARM Linux with Debian's aarch64 cross compilers and the arm64 libraries of
# Debian's multiarch (dpkg --add-architecture arm64; scripts/build-arm64.sh installs them).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CORVALIS_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${CORVALIS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVALIS_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CORVALIS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${CORVALIS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Only the target's pkg-config files: the build host's must not leak into an arm64 link.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${CORVALIS_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Programs built here (the LV2 bundle's metadata writer at build time, the tests) run under qemu-user,
# called directly, so no binfmt registration is needed. Their loader and libraries are the multiarch arm64
# ones under /: with the cross toolchain's own C library (/usr/aarch64-linux-gnu) Debian 12's qemu 7.2 hangs
# in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
