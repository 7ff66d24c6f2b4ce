# Read by cpack for each package it makes: the note on installing without root goes into the tarball only,
# whose name says what it is for.
if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_PACKAGE_FILE_NAME "corvalis-${CPACK_PACKAGE_VERSION}-linux-${CPACK_CORVALIS_PROCESSOR}")
endif()
# A package for another architecture: dpkg-shlibdeps reads that architecture's libraries (multiarch) with
# its objdump.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENTS_ALL Unspecified)
endif()
