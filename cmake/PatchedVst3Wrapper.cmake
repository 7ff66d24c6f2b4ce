# JUCE 7.0.5's VST3 wrapper copies every block into scratch buffers sized for the largest block the host
# announced in setupProcessing, without checking the block it is given: a host that sends a longer one
# makes it write past them and corrupt the heap. The plug-in is built with a copy of the wrapper, made
# here from the installed one, that refuses negative lengths and grows the buffers for a longer block,
# and that leaves out two costs of every block this plug-in does not need (below).

set(_wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(_patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wrapper}")

file(READ "${_wrapper}" _text)

set(_anchor "        // If all of these are zero, the host is attempting to flush parameters without processing audio.\n")
set(_guard [[
        // Block length guard: never a negative length, and never more frames than the scratch
        // buffers hold, whatever the host announced.
        if (data.numSamples < 0)
            return kInvalidArgument;

        if (data.numSamples > processSetup.maxSamplesPerBlock)
        {
            processSetup.maxSamplesPerBlock = data.numSamples;
            bufferMapper.prepare (data.numSamples);
        }

]])
string(FIND "${_text}" "${_anchor}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper in ${_wrapper} is not the one the block length guard fits")
endif()
string(REPLACE "${_anchor}" "${_guard}${_anchor}" _text "${_text}")

# The wrapper takes the processor's callback lock around every block. Only
# AudioProcessor::suspendProcessing takes it elsewhere, and this plug-in never calls that, so the lock (a
# priority-inheriting mutex, about 60 ns a block) guards nothing here: the copy runs the block without it.
set(_callback_lock "            const ScopedLock sl (pluginInstance->getCallbackLock());\n")
string(FIND "${_text}" "${_callback_lock}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper in ${_wrapper} does not take the callback lock where expected")
endif()
string(REPLACE "${_callback_lock}" "" _text "${_text}")

# The wrapper's channel mapping copies each input bus's mapping, and with it a vector of channel indices,
# on every block: an allocation and a free on the audio thread. Its copy of the header reads it in place.
set(_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_common}")
file(READ "${_common}" _common_text)
set(_mapping_copy "            const auto mapping = map[busIndex];\n")
string(FIND "${_common_text}" "${_mapping_copy}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "The VST3 channel mapping in ${_common} is not the one the wrapper's copy fits")
endif()
string(REPLACE "${_mapping_copy}" "            const auto& mapping = map[busIndex];\n" _common_text "${_common_text}")
file(WRITE "${_patched_dir}/juce_VST3Common.h.new" "${_common_text}")
file(COPY_FILE "${_patched_dir}/juce_VST3Common.h.new" "${_patched_dir}/juce_VST3Common.h" ONLY_IF_DIFFERENT)
string(REPLACE "#include <juce_audio_processors/format_types/juce_VST3Common.h>" "#include \"juce_VST3Common.h\""
    _text "${_text}")

# The copy lives outside the module folder: its relative includes become module includes.
string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\""
    "#include <juce_audio_plugin_client/utility/\\1>" _text "${_text}")

file(WRITE "${_patched_dir}/juce_VST3_Wrapper.cpp.new" "${_text}")
file(COPY_FILE "${_patched_dir}/juce_VST3_Wrapper.cpp.new" "${_patched_dir}/juce_VST3_Wrapper.cpp"
    ONLY_IF_DIFFERENT)

get_target_property(_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM _sources REPLACE "^${_client}$" "${_patched_dir}/juce_VST3_Wrapper.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_sources}")
