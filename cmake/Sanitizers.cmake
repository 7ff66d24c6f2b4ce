# Instrumented builds for the sanitizer runs (scripts/test-sanitizers.sh): every target, JUCE's modules
# included, is compiled with the sanitizers named in CORVALIS_SANITIZERS, and with clang's coverage
# instrumentation for libFuzzer when CORVALIS_FUZZ is on.

if(CORVALIS_SANITIZERS)
    # The framework at the level the sanitizers are made for; the plug-in's own code keeps the release level.
    corvalis_compile_juce_modules_at(-O1)
    list(JOIN CORVALIS_SANITIZERS "," _sanitizers)
    add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=${_sanitizers})

    # Undefined behaviour stops the test that meets it instead of printing and carrying on. Not the
    # function-type check: the LV2 SDK's C parsers that JUCE's LV2 hosting compiles as C++ call their
    # callbacks through pointers to compatible C types, which that check takes for mismatches.
    if("undefined" IN_LIST CORVALIS_SANITIZERS)
        add_compile_options(-fno-sanitize-recover=undefined -fno-sanitize=function)
    endif()
endif()

if(CORVALIS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CORVALIS_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The plug-in modules take the sanitizer runtime from the instrumented program that loads them (clang
# links it into executables only), so they may leave its symbols undefined, against JUCE's --no-undefined.
function(corvalis_let_modules_use_the_host_sanitizer_runtime)
    if(CORVALIS_SANITIZERS)
        foreach(module IN LISTS ARGN)
            target_link_options(${module} PRIVATE -Wl,-z,undefs)
        endforeach()
    endif()
endfunction()
