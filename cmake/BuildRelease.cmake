# The Debian release that builds, and so what the Linux files built here need of a system: the packages we
# ship are built on Debian 12, whose C and C++ runtimes every supported system has; files built on Debian
# 13 need its own. Sets CORVALIS_BUILD_CODENAME ("bookworm"), CORVALIS_BUILD_RELEASE ("Debian 12"),
# CORVALIS_GLIBC_FLOOR and CORVALIS_GLIBCXX_FLOOR (the newest symbol versions a shipped file may need), and
# CORVALIS_RUNTIME_FLOOR and CORVALIS_RUNS_ON (which the packages' notes say).
file(STRINGS /etc/os-release _codename REGEX "^VERSION_CODENAME=")
string(REGEX REPLACE "^VERSION_CODENAME=\"?([a-z]*)\"?$" "\\1" _codename "${_codename}")
set(CORVALIS_BUILD_CODENAME "${_codename}")
if(_codename STREQUAL "bookworm")
    set(CORVALIS_BUILD_RELEASE "Debian 12")
    set(CORVALIS_GLIBC_FLOOR 2.35)
    set(CORVALIS_GLIBCXX_FLOOR 3.4.30)
    set(CORVALIS_RUNTIME_FLOOR "glibc 2.35 and GCC 12")
    set(CORVALIS_RUNS_ON "Debian 12 and 13, Ubuntu 22.04 and later")
elseif(_codename STREQUAL "trixie")
    set(CORVALIS_BUILD_RELEASE "Debian 13")
    set(CORVALIS_GLIBC_FLOOR 2.41)
    set(CORVALIS_GLIBCXX_FLOOR 3.4.33)
    set(CORVALIS_RUNTIME_FLOOR "glibc 2.41 and GCC 14")
    set(CORVALIS_RUNS_ON "Debian 13, Ubuntu 25.04 and later")
else()
    message(FATAL_ERROR "Builds on Debian 12 (bookworm) or 13 (trixie); this system is '${_codename}'")
endif()
message(STATUS "Building on ${CORVALIS_BUILD_RELEASE}: the Linux files need ${CORVALIS_RUNTIME_FLOOR}'s runtimes")
