#pragma once

// Host-visible parameter IDs; stored in projects, so they never change.
namespace ParameterIds
{
inline constexpr const char* effect = "EFFECT";
inline constexpr const char* attack = "ATTACK";
inline constexpr const char* release = "RELEASE";
inline constexpr const char* tone = "TONE";
} // namespace ParameterIds
