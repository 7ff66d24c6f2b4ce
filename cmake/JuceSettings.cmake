# Settings shared by every target that compiles JUCE's modules: the plug-in's shared code and the
# hosting library of the renderer and host-level tests.

set(CORVALIS_JUCE_COMMON_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_OGGVORBIS=0)

add_library(corvalis_build_flags INTERFACE)
target_link_libraries(corvalis_build_flags INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# A static library that links JUCE modules privately compiles them once. This hands the include paths
# and definitions it was compiled with to `consumer`, without the module sources.
function(corvalis_forward_juce_usage consumer library)
    target_include_directories(${consumer} INTERFACE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${consumer} INTERFACE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
endfunction()

# JUCE's module sources (one per module, the plug-in client's among them) compiled at another optimisation
# level in the calling directory, for the copies of the framework that only the workshop runs: -O1 compiles
# them in about half the time of the release build's -O3.
function(corvalis_compile_juce_modules_at level)
    file(GLOB units "${JUCE_MODULES_DIR}/juce_*/juce_*.cpp")
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS "${level}")
endfunction()
