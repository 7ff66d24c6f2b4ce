#include "TruePeak.h"

#include <cmath>

namespace
{
constexpr int taps = 49;
constexpr double almostZero = 0.000001;
// At least the history any phase reads (24 samples at 2x), so that a stretch and the one before it hold
// every sample its values read.
constexpr int framesPerCheck = 32;
// Above the rounding of the double sums and of their conversion to float, which the bound leaves out.
constexpr double boundMargin = 1.0 + 1.0e-6;

float largestOf (const float* samples, int count)
{
    auto largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = std::max (largest, std::fabs (samples[i]));
    return largest;
}
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, double sampleRate)
    : samples ((size_t) numChannels), peaks ((size_t) numChannels)
{
    const auto factor = sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2 : 0;
    if (factor == 0)
        return;

    // A Hann-windowed sinc, each coefficient in the phase its tap falls in, in the order of the taps.
    phases.resize ((size_t) factor);
    for (int tap = 0; tap < taps; ++tap)
    {
        const auto m = (double) tap - (double) (taps - 1) / 2.0;
        auto c = 1.0;
        if (std::fabs (m) > almostZero)
            c = std::sin (m * M_PI / factor) / (m * M_PI / factor);
        c *= 0.5 * (1 - std::cos (2 * M_PI * tap / (taps - 1)));
        if (std::fabs (c) > almostZero)
        {
            auto& phase = phases[(size_t) (tap % factor)];
            phase.coefficients.push_back (c);
            phase.ages.push_back (tap / factor);
        }
    }

    for (const auto& phase : phases)
    {
        double sum = 0.0;
        for (const auto c : phase.coefficients)
            sum += std::fabs (c);
        gainBound = std::max (gainBound, sum * boundMargin);
        for (const auto age : phase.ages)
            historyLength = std::max (historyLength, age);
    }
    jassert (historyLength <= framesPerCheck);
    for (auto& channel : samples)
        channel.assign ((size_t) historyLength, 0.0f);
}

void TruePeakMeter::interpolate (const float* newest, double& peak) const
{
    for (const auto& phase : phases)
    {
        double sum = 0.0;
        for (size_t t = 0; t < phase.coefficients.size(); ++t)
            sum += (double) newest[-phase.ages[t]] * phase.coefficients[t];
        const auto value = std::fabs ((double) (float) sum);
        if (value > peak)
            peak = value;
    }
}

void TruePeakMeter::add (const juce::AudioBuffer<float>& block, int numFrames)
{
    if (phases.empty())
        return;

    for (size_t channel = 0; channel < samples.size(); ++channel)
    {
        auto& buffer = samples[channel];
        buffer.resize ((size_t) (historyLength + numFrames));
        std::copy_n (block.getReadPointer ((int) channel), numFrames, buffer.begin() + historyLength);
        auto& peak = peaks[channel];

        auto previous = largestOf (buffer.data(), historyLength);
        for (int start = 0; start < numFrames; start += framesPerCheck)
        {
            const auto end = std::min (numFrames, start + framesPerCheck);
            // These frames' values read their own samples and at most a stretch's worth before them.
            const auto own = largestOf (buffer.data() + historyLength + start, end - start);
            const auto largest = std::max (own, previous);
            previous = own;
            if ((double) largest * gainBound < peak)
                continue;
            for (int frame = start; frame < end; ++frame)
                interpolate (buffer.data() + historyLength + frame, peak);
        }

        std::copy (buffer.end() - historyLength, buffer.end(), buffer.begin());
        buffer.resize ((size_t) historyLength);
    }
}
