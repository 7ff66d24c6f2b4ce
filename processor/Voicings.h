#pragma once

#include <array>

// The Tone control's seven voicings. A voicing tilts the four band targets around the Effect value by
// the step s: bands 0..3 get 3s, s - 1.5, -s and -3s dB, so quiet material turns darker or brighter.
namespace voicings
{
inline constexpr int count = 7;
inline constexpr int natural = 3;

inline constexpr std::array<const char*, count> names{"Subsonic", "Mellow", "Warm", "Natural",
                                                      "Bright",   "Sizzle", "Sharp"};

// Tilt step in dB; any index outside 0..5 plays as the last voicing, "Sharp".
constexpr double voicingTilt (int index) noexcept
{
    return (index >= 0 && index < count - 1) ? (natural - index) * 0.5 : (natural - (count - 1)) * 0.5;
}
} // namespace voicings
