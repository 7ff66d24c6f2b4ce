#pragma once

// Measuring a tone in audio, for the tools and tests that measure the plug-in.
#include <cmath>
#include <numbers>

// Amplitude of the component at `frequency` in x: a least-squares fit of a sine and a cosine, so the window
// need not hold a whole number of cycles.
inline double sineAmplitude (const float* x, int numSamples, double frequency, double sampleRate)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto phase = 2.0 * std::numbers::pi * frequency * i / sampleRate;
        const auto s = std::sin (phase);
        const auto c = std::cos (phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }

    const auto determinant = ss * cc - sc * sc;
    const auto a = (xs * cc - xc * sc) / determinant;
    const auto b = (xc * ss - xs * sc) / determinant;
    return std::sqrt (a * a + b * b);
}
