# JUCE 7.0.5's VST3 wrapper copies every block into scratch buffers sized for the largest block the host
# announced in setupProcessing, without checking the block it is given: a host that sends a longer one
# makes it write past them and corrupt the heap. The plug-in is built with a copy of the wrapper, made
# here from the installed one, that refuses negative lengths and grows the buffers for a longer block,
# and that leaves out work on every block this plug-in does not need (below; nothing a host sees changes).

set(_wrapper "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(_client "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(_patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_wrapper}")

file(READ "${_wrapper}" _text)

# Replaces `from` with `to` in the variable `text_var`, and stops the configure where `from` is not there:
# the installed file is then not the one this copy was written for.
function(_corvalis_patch text_var from to)
    string(FIND "${${text_var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The installed JUCE is not the one the VST3 wrapper's copy fits: no\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" patched "${${text_var}}")
    set(${text_var} "${patched}" PARENT_SCOPE)
endfunction()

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
_corvalis_patch(_text "${_anchor}" "${_guard}${_anchor}")

# The wrapper takes the processor's callback lock around every block. Only
# AudioProcessor::suspendProcessing takes it elsewhere, and this plug-in never calls that, so the lock (a
# priority-inheriting mutex) guards nothing here: the copy runs the block without it.
_corvalis_patch(_text "            const ScopedLock sl (pluginInstance->getCallbackLock());\n" "")

# After every block the wrapper scans each word of the parameters' change flags, exchanging it atomically,
# for changes to report to the host; the copy first asks one flag, raised with each change, whether there
# are any (a change raised after the flag is read is reported with the next block, as after a scan). It
# also stores the host's transport state into an atomic flag on every block; the copy stores it when it
# changes.
set(_parameter_changes_set "        cachedParamValues.set (paramIndex, value);\n")
set(_parameter_changes_scan "        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float value)\n")
set(_parameter_changes_member "    CachedParamValues cachedParamValues;\n")
set(_playing_store "                juceVST3EditController->vst3IsPlaying = (processContext.state & Vst::ProcessContext::kPlaying) != 0;\n")
_corvalis_patch(_text "${_parameter_changes_set}"
    "${_parameter_changes_set}        anyParameterChanged.store (true, std::memory_order_release);\n")
set(_scan_guard [[
        if (! anyParameterChanged.load (std::memory_order_acquire))
            return;

        anyParameterChanged.store (false, std::memory_order_relaxed);
]])
_corvalis_patch(_text "${_parameter_changes_scan}" "${_scan_guard}${_parameter_changes_scan}")
_corvalis_patch(_text "${_parameter_changes_member}"
    "${_parameter_changes_member}    std::atomic<bool> anyParameterChanged { false };\n")
_corvalis_patch(_text "${_playing_store}" [[
                if (const auto playing = (processContext.state & Vst::ProcessContext::kPlaying) != 0;
                    juceVST3EditController->vst3IsPlaying.load (std::memory_order_relaxed) != playing)
                    juceVST3EditController->vst3IsPlaying = playing;
]])

# The wrapper's channel mapping copies each input bus's mapping, and with it a vector of channel indices,
# on every block: an allocation and a free on the audio thread. The wrapper's copy includes a copy of that
# header which reads it in place.
set(_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_common}")
file(READ "${_common}" _common_text)
_corvalis_patch(_common_text "            const auto mapping = map[busIndex];\n"
    "            const auto& mapping = map[busIndex];\n")

# It also copies every block from the host's inputs into scratch buffers and back out to the host's outputs,
# even where the host processes in place (each input channel its output channel, as JUCE's own host does):
# there the copy runs the block on the host's buffers, with the same output.
set(_mapping_start "        scratchBuffer.clear();\n        channels.clear();\n")
set(_in_place [[
        if (processesInPlace (data, inputMap, outputMap))
            return { getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[0]),
                     (int) outputMap[0].size(), (int) data.numSamples };
]])
set(_mapping_helpers "private:\n    static void setUpInputChannels")
set(_in_place_test [[
private:
    // One bus each way, active for host and processor, in the processor's channel order, every input channel
    // the same buffer as its output channel.
    static bool processesInPlace (Steinberg::Vst::ProcessData& data,
                                  const std::vector<DynamicChannelMapping>& inputMap,
                                  const std::vector<DynamicChannelMapping>& outputMap)
    {
        if (data.numInputs != 1 || data.numOutputs != 1 || inputMap.size() != 1 || outputMap.size() != 1)
            return false;

        const auto& in = inputMap[0];
        const auto& out = outputMap[0];
        if (! in.isHostActive() || ! in.isClientActive() || ! out.isHostActive() || ! out.isClientActive()
            || in.size() != out.size() || data.inputs[0].numChannels != (Steinberg::int32) in.size()
            || data.outputs[0].numChannels != (Steinberg::int32) out.size())
            return false;

        auto** inputs = getAudioBusPointer (detail::Tag<FloatType>{}, data.inputs[0]);
        auto** outputs = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[0]);
        if (inputs == nullptr || outputs == nullptr)
            return false;

        for (size_t channel = 0; channel < in.size(); ++channel)
            if (outputs[channel] == nullptr || inputs[channel] != outputs[channel]
                || in.getJuceChannelForVst3Channel ((int) channel) != (int) channel
                || out.getJuceChannelForVst3Channel ((int) channel) != (int) channel)
                return false;

        return true;
    }

]])
set(_copy_out "                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);\n")
set(_copy_out_elsewhere [[
                        if (hostChannel != buffer.getReadPointer ((int) juceChannel))
                            FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);
]])
_corvalis_patch(_common_text "${_mapping_start}" "${_mapping_start}\n${_in_place}")
_corvalis_patch(_common_text "${_mapping_helpers}" "${_in_place_test}    static void setUpInputChannels")
_corvalis_patch(_common_text "${_copy_out}" "${_copy_out_elsewhere}")

file(WRITE "${_patched_dir}/juce_VST3Common.h.new" "${_common_text}")
file(COPY_FILE "${_patched_dir}/juce_VST3Common.h.new" "${_patched_dir}/juce_VST3Common.h" ONLY_IF_DIFFERENT)
_corvalis_patch(_text "#include <juce_audio_processors/format_types/juce_VST3Common.h>"
    "#include \"juce_VST3Common.h\"")

# The copy lives outside the module folder: its relative includes become module includes.
string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\""
    "#include <juce_audio_plugin_client/utility/\\1>" _text "${_text}")

file(WRITE "${_patched_dir}/juce_VST3_Wrapper.cpp.new" "${_text}")
file(COPY_FILE "${_patched_dir}/juce_VST3_Wrapper.cpp.new" "${_patched_dir}/juce_VST3_Wrapper.cpp"
    ONLY_IF_DIFFERENT)

get_target_property(_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM _sources REPLACE "^${_client}$" "${_patched_dir}/juce_VST3_Wrapper.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_sources}")
