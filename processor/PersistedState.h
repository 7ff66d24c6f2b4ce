#pragma once

#include "MemorySlot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

// The project block: the parameter tree's XML with the memory slots as root attributes, in the framework's
// binary XML wrapper ("VC2!", 32-bit little-endian text length, one-line UTF-8 XML, a zero byte).
namespace PersistedState
{

struct Memory
{
    int currentSlot = 0;
    MemorySlots slots{};
};

// Sets "audioProcessingMemory" and the twelve "MEM_<n>_..." attributes on the parameter tree's XML,
// overwriting attributes of the same name where they stand.
void writeMemory (juce::XmlElement& root, const Memory& memory);

// Reads the slot index (clamped to a slot that exists) and the slots; a missing attribute, and a number
// that is not finite, reads as 0.
Memory readMemory (const juce::XmlElement& root);

// A parameter value that is not a finite number ("nan", "inf") would otherwise reach the audio as it
// is; it is removed, so that the parameter restores its default as for a missing value.
void dropNonFiniteParameterValues (juce::XmlElement& root);

// The XML of a block, or nullptr when the block is not one: wrong header, a length that runs past the
// bytes present, text that is not UTF-8 or not XML (an attribute repeated on an element included), an
// element with more than a thousand attributes, a processing instruction inside the root element, or a
// document that stops before its root element is closed.
std::unique_ptr<juce::XmlElement> readDocument (const void* data, int sizeInBytes);
} // namespace PersistedState
