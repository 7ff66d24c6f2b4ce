# The codecs and the loudness library, linked into what is built rather than loaded from the system.
#
# On Linux they come from scripts/build-static-libraries.sh (Debian's sources, position-independent, every
# symbol hidden), which the configure step runs for this build's target; it returns at once when its cache
# holds them. So the shipped plug-ins and renderer need nothing that a minimal Debian or Ubuntu lacks but
# FreeType, which stays the system's (JUCE's graphics module links it). On Windows the module's codecs come
# from the folder that scripts/build-windows.sh passes in (CORVALIS_MINGW_PREFIX), through pkg-config.
#
# Defines corvalis_image_codecs (libpng, libjpeg, zlib: what Debian's JUCE expects its user to link) and,
# on Linux, corvalis::flac and corvalis::ebur128. Must follow find_package(JUCE).

add_library(corvalis_image_codecs INTERFACE)

if(WIN32)
    pkg_check_modules(SYSTEM_IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
    target_link_libraries(corvalis_image_codecs INTERFACE PkgConfig::SYSTEM_IMAGE_CODECS)
    return()
endif()

set(CORVALIS_STATIC_LIBRARIES "" CACHE PATH
    "A folder made by scripts/build-static-libraries.sh to link instead of building one (empty: build or reuse the cached one)")
if(CORVALIS_STATIC_LIBRARIES)
    set(static_prefix "${CORVALIS_STATIC_LIBRARIES}")
else()
    if(NOT CMAKE_LIBRARY_ARCHITECTURE)
        message(FATAL_ERROR "No multiarch triple for this build's target: set CORVALIS_STATIC_LIBRARIES")
    endif()
    execute_process(
        COMMAND "${PROJECT_SOURCE_DIR}/scripts/build-static-libraries.sh" "${CMAKE_LIBRARY_ARCHITECTURE}"
        OUTPUT_VARIABLE static_prefix
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
message(STATUS "Static libraries: ${static_prefix}")

function(corvalis_static_library name archive)
    if(NOT EXISTS "${static_prefix}/lib/${archive}")
        message(FATAL_ERROR "No ${archive} in ${static_prefix}")
    endif()
    add_library(corvalis::${name} STATIC IMPORTED GLOBAL)
    set_target_properties(corvalis::${name} PROPERTIES
        IMPORTED_LOCATION "${static_prefix}/lib/${archive}"
        INTERFACE_INCLUDE_DIRECTORIES "${static_prefix}/include"
        INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

corvalis_static_library(zlib libz.a)
corvalis_static_library(png libpng16.a corvalis::zlib m)
corvalis_static_library(jpeg libjpeg.a)
corvalis_static_library(flac libFLAC.a m)
corvalis_static_library(ebur128 libebur128.a m)
target_link_libraries(corvalis_image_codecs INTERFACE corvalis::png corvalis::jpeg corvalis::zlib)

# Debian's JUCE links every target it makes with the system's libpng and libjpeg, and its core module with
# the system's zlib: ours in their place, so that nothing built loads those.
set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
    INTERFACE_LINK_LIBRARIES "corvalis::png;corvalis::jpeg"
    INTERFACE_INCLUDE_DIRECTORIES "${static_prefix}/include")
get_target_property(core_libraries juce_core INTERFACE_LINK_LIBRARIES)
list(TRANSFORM core_libraries REPLACE "^z$" "corvalis::zlib")
set_target_properties(juce_core PROPERTIES INTERFACE_LINK_LIBRARIES "${core_libraries}")
