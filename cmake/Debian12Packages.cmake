# What every build takes from Debian 12's own packages, whichever release builds: JUCE 7.0.5 and the
# Liberation Sans faces the plug-in embeds. scripts/debian12-packages.sh names the folder they lie under (the
# system on Debian 12, else a copy of Debian 12's packages in the user's cache). Sets JUCE_DIR,
# CORVALIS_LIBERATION_DIR and CORVALIS_FONTS_COPYRIGHT; must precede find_package(JUCE).
execute_process(COMMAND "${PROJECT_SOURCE_DIR}/scripts/debian12-packages.sh"
                OUTPUT_VARIABLE _debian12_root OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _debian12_result)
if(NOT _debian12_result EQUAL 0)
    message(FATAL_ERROR "scripts/debian12-packages.sh could not provide Debian 12's JUCE and fonts")
endif()
string(REGEX REPLACE "/$" "" _debian12_root "${_debian12_root}")

set(JUCE_DIR "${_debian12_root}/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5")
# fonts-liberation2, which has Arial's metrics; Debian 13's package of that name is empty, its faces rebuilt.
set(CORVALIS_LIBERATION_DIR "${_debian12_root}/usr/share/fonts/truetype/liberation2")
set(CORVALIS_FONTS_COPYRIGHT "${_debian12_root}/usr/share/doc/fonts-liberation2/copyright")
