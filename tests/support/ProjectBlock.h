/*
 * Builds an XML tree with the caller's attributes on the root and one PARAM child per value, then
 * packs it with JUCE's copyXmlToBinary, the form getXmlFromBinary reads back.
 */
#pragma once

// A project block in the plug-in's saved form, built from values, for tests that hand one to a host.
#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

struct ProjectParameters
{
    double effect, attack, release, tone;
};

inline juce::MemoryBlock projectBlock (const std::vector<std::pair<juce::String, double>>& rootAttributes,
                                       const ProjectParameters& parameters)
{
    juce::XmlElement root ("Parameters");
    // A name given twice keeps its last value.
    for (const auto& [name, value] : rootAttributes)
        root.setAttribute (name, value);

    // The list's element type is deduced from the first entry, so that one must spell out
    // std::pair for the bare braces after it to compile.
    for (const auto& [id, value] : {std::pair{"EFFECT", parameters.effect},
                                    {"ATTACK", parameters.attack},
                                    {"RELEASE", parameters.release},
                                    {"TONE", parameters.tone}})
    {
        auto* parameter = root.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}
