#pragma once

// What the engine benchmarks play through: a processor prepared for stereo at 48 kHz, 6 dB toward
// compression (the other controls at their defaults), with the kernels this CPU runs or the
// straightforward ones.
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace benchmarked
{
constexpr double sampleRate = 48000.0;
constexpr float effectDb = 6.0f;

enum class Kernels
{
    fastest,
    fastestOneAfterAnother, // the split, dynamics and band sum in passes of their own
    straightforward
};

inline std::unique_ptr<PluginProcessor> preparedProcessor (Kernels choice, int blockSize)
{
    auto processor = std::make_unique<PluginProcessor>();
    if (choice != Kernels::fastest)
        processor->engineKernel = nullptr;
    if (choice == Kernels::straightforward)
    {
        processor->crossover.kernel = &kernels::splitStraightforward;
        processor->bandDynamics.kernel = &kernels::dynamicsStraightforward;
    }

    auto* effect = processor->parameters.getParameter (parameterTable::effect.id);
    effect->setValueNotifyingHost (effect->convertTo0to1 (effectDb));
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace benchmarked
