# Installing and packaging for Linux: the plug-ins where Linux hosts look for them (lib/vst3, lib/lv2,
# lib/clap), the VST3 factory presets (share/vst3/presets), the renderer with its manual, and the documents.
# `cpack` makes the Debian package (installed under /usr) and a tarball of the same tree for users without
# root.

set(CORVALIS_DOC_DIR "share/doc/corvalis")
set(packaging_dir "${CMAKE_BINARY_DIR}/packaging")

# The VST3 bundle of this build holds this processor's Linux module alone (x86_64-linux, or aarch64-linux in
# the aarch64 cross build).
install(DIRECTORY "${CMAKE_BINARY_DIR}/Corvalis_artefacts/${CMAKE_BUILD_TYPE}/VST3/Corvalis.vst3"
        DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${CMAKE_BINARY_DIR}/Corvalis_artefacts/${CMAKE_BUILD_TYPE}/LV2/Corvalis.lv2"
        DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(FILES "${CMAKE_BINARY_DIR}/Corvalis_artefacts/${CMAKE_BUILD_TYPE}/CLAP/Corvalis.clap"
        DESTINATION lib/clap PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
install(TARGETS corvalis-render RUNTIME DESTINATION bin)
# The factory presets where VST3 hosts look for every user's presets of a plug-in, by maker and product.
install(DIRECTORY "${CORVALIS_FACTORY_PRESETS}/vst3/"
        DESTINATION "share/vst3/presets/${CORVALIS_MAKER_NAME}/${CORVALIS_PRODUCT_NAME}")
# The modules are stripped where they are installed; the build tree keeps its symbols for debugging.
install(CODE "
    foreach(module lib/vst3/Corvalis.vst3/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/Corvalis.so
                   lib/lv2/Corvalis.lv2/libCorvalis.so lib/clap/Corvalis.clap)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${module}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

# Manual pages and the change log are installed compressed, as Debian's tools expect.
configure_file("${PROJECT_SOURCE_DIR}/renderer/corvalis-render.1.in" "${packaging_dir}/corvalis-render.1" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/packaging/changelog.in" "${packaging_dir}/changelog" @ONLY)
find_program(CORVALIS_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${packaging_dir}/corvalis-render.1.gz" "${packaging_dir}/changelog.gz"
    COMMAND "${CORVALIS_GZIP}" -9nf --keep "${packaging_dir}/corvalis-render.1"
    COMMAND "${CORVALIS_GZIP}" -9nf --keep "${packaging_dir}/changelog"
    DEPENDS "${packaging_dir}/corvalis-render.1" "${packaging_dir}/changelog"
    VERBATIM)
add_custom_target(corvalis_compressed_documents ALL
    DEPENDS "${packaging_dir}/corvalis-render.1.gz" "${packaging_dir}/changelog.gz")
install(FILES "${packaging_dir}/corvalis-render.1.gz" DESTINATION share/man/man1)
install(FILES "${packaging_dir}/changelog.gz" DESTINATION "${CORVALIS_DOC_DIR}")

# One copyright file holding the licence, the embedded typefaces' copyright and the licence of CLAP's
# headers, which the CLAP plug-in is built from (CORVALIS_CLAP_LICENCE, from clap/CMakeLists.txt).
include("${CMAKE_CURRENT_LIST_DIR}/Licence.cmake")
file(READ "${CORVALIS_FONTS_COPYRIGHT}" fonts_copyright)
file(READ "${CORVALIS_CLAP_LICENCE}" clap_licence)
file(WRITE "${packaging_dir}/copyright"
"${CORVALIS_PRODUCT_NAME} ${PROJECT_VERSION}, copyright ${CORVALIS_MAKER_NAME}.

${CORVALIS_PRODUCT_NAME} is licensed to you under the end-user licence agreement below, which the plug-in also shows
before first use.

${CORVALIS_LICENCE_TEXT}

------------------------------------------------------------------------------------------------------------
The plug-in embeds the typefaces Liberation Sans Regular and Bold, taken unmodified from Debian's package
fonts-liberation2. Debian's copyright file of that package follows.

${fonts_copyright}
------------------------------------------------------------------------------------------------------------
The CLAP plug-in is built against CLAP's headers (version 1.2.6, as Debian's qtractor source package carries
them), whose licence follows.

${clap_licence}")
install(FILES "${packaging_dir}/copyright" "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/docs/live-microphone.md"
        DESTINATION "${CORVALIS_DOC_DIR}")
# The live microphone's PipeWire configuration, written from the factory presets: an example that each user
# copies into their own configuration, never switched on for everyone.
install(FILES "${CORVALIS_FACTORY_PRESETS}/pipewire/corvalis-microphone.conf"
        DESTINATION "${CORVALIS_DOC_DIR}/examples/pipewire")
# The codecs are linked in (cmake/StaticLibraries.cmake), which Debian's checker flags unless told.
install(FILES "${CMAKE_CURRENT_LIST_DIR}/packaging/lintian-overrides" DESTINATION share/lintian/overrides
        RENAME corvalis)

set(CPACK_PACKAGE_NAME corvalis)
set(CPACK_PACKAGE_VENDOR "${CORVALIS_MAKER_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-band dynamics effect plug-in (VST3, CLAP, LV2)")
list(GET CORVALIS_SPLIT_HZ 0 split_low)
list(GET CORVALIS_SPLIT_HZ 1 split_middle)
list(GET CORVALIS_SPLIT_HZ 2 split_high)
set(CPACK_PACKAGE_DESCRIPTION
"${CORVALIS_PRODUCT_NAME} splits each channel into four bands at ${split_low}, ${split_middle} and ${split_high} Hz and,
in every band, lifts or lowers quiet material toward a target gain while
leaving material at or above -10 dBFS alone. One Effect control sets the
target from -20 dB (expand) to +20 dB (compress); seven Tone voicings tilt
the bands; Attack and Release set the band followers' speed.
.
This package holds the VST3, CLAP and LV2 plug-ins for Linux hosts, and
corvalis-render, which renders audio files through the plug-in from the
command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Hollowbeam <packages@hollowbeam.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tarball's name and, in the aarch64 cross build, the Debian architecture (dpkg on this machine would
# give its own); PerGenerator.cmake points dpkg-shlibdeps at the arm64 libraries.
set(CPACK_CORVALIS_PROCESSOR "${CMAKE_SYSTEM_PROCESSOR}")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()

# The tarball alone carries a note on installing without root; the Debian package has no use for it.
configure_file("${PROJECT_SOURCE_DIR}/cmake/packaging/INSTALL.txt" "${packaging_dir}/INSTALL.txt" @ONLY)
install(FILES "${packaging_dir}/INSTALL.txt" DESTINATION . COMPONENT tarball_note)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/packaging/PerGenerator.cmake")

include(CPack)
