# Compiles through Debian's ccache when it is installed, in every build tree (native, MinGW, aarch64,
# sanitizers): a second build of the same sources, in this tree or in a fresh clone anywhere on the
# machine, takes its objects from the user's cache (ccache's default, ~/.cache/ccache). Paths inside the
# source tree are hashed relative to it, so that clones at different places share their objects; JUCE's
# compilation-date macros are not hashed, so that yesterday's framework objects stay good.
option(CORVALIS_CCACHE "Compile through ccache when it is installed" ON)
if(NOT CORVALIS_CCACHE)
    return()
endif()
find_program(CORVALIS_CCACHE_PROGRAM ccache)
if(NOT CORVALIS_CCACHE_PROGRAM)
    return()
endif()
set(_launcher env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
    "${CORVALIS_CCACHE_PROGRAM}")
set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
