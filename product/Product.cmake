# What Corvalis is, written once. The build (plug-in names, LV2 URI), the packages (their descriptions) and,
# through the generated ProductFacts.h, the plug-in, the renderer and the tools all read it here.

set(CORVALIS_PRODUCT_NAME "Corvalis")
set(CORVALIS_MAKER_NAME "Hollowbeam")
# What it does, in one sentence, as LV2 hosts show it in their browsers.
set(CORVALIS_DESCRIPTION "Four-band dynamics that lift or lower quiet material in each band with one Effect control, tilted by seven Tone voicings")
# Hosts find the LV2 by this URI.
set(CORVALIS_LV2_URI "urn:hollowbeam:corvalis")
# CLAP hosts find the plug-in, and its sessions name it, by this ID (the maker's name in reverse-domain form):
# it never changes once released.
set(CORVALIS_CLAP_ID "com.hollowbeam.corvalis")
# JUCE's VST3 makes the plug-in's class ID, by which VST3 hosts find it and its presets and projects name it,
# of these two codes (after a prefix of its own): they never change once released.
set(CORVALIS_VST3_MANUFACTURER_CODE Manu)
set(CORVALIS_VST3_PLUGIN_CODE Uh2c)
string(HEX "${CORVALIS_VST3_MANUFACTURER_CODE}${CORVALIS_VST3_PLUGIN_CODE}" vst3_codes_in_hex)
string(TOUPPER "ABCDEF019182FAEB${vst3_codes_in_hex}" CORVALIS_VST3_CLASS_ID)
# The Linkwitz-Riley tree's split frequencies in Hz, low to high.
set(CORVALIS_SPLIT_HZ 150 1500 6500)

list(JOIN CORVALIS_SPLIT_HZ ", " CORVALIS_SPLIT_HZ_LIST)
set(CORVALIS_PRODUCT_FACTS_DIR "${CMAKE_BINARY_DIR}/product")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ProductFacts.h.in" "${CORVALIS_PRODUCT_FACTS_DIR}/ProductFacts.h" @ONLY)

add_library(corvalis_product_facts INTERFACE)
target_include_directories(corvalis_product_facts INTERFACE "${CORVALIS_PRODUCT_FACTS_DIR}" "${CMAKE_CURRENT_LIST_DIR}")
