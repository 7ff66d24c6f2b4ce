#pragma once

// What the engine benchmarks play through: a processor prepared for stereo at 48 kHz, 6 dB toward
// compression (the other controls at their defaults), running one of the ways this CPU has.
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace benchmarked
{
constexpr double sampleRate = 48000.0;
constexpr float effectDb = 6.0f;

inline std::unique_ptr<PluginProcessor> preparedProcessor (const kernels::KernelSet& kernelSet, int blockSize)
{
    auto processor = std::make_unique<PluginProcessor>();
    processor->useKernels (kernelSet);

    auto* effect = processor->parameters.getParameter (parameterTable::effect.id);
    effect->setValueNotifyingHost (effect->convertTo0to1 (effectDb));
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace benchmarked
