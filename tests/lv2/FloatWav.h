/*
 * Moves audio between memory and disk for the render comparisons. The writer lays down one fixed
 * 44-byte header followed by the samples, while the reader walks the chunks of whatever a program
 * produced and keeps the first data chunk that follows a float format chunk. A failed read comes
 * back as an empty value, which the comparison turns into infinity, so a missing render cannot
 * pass as a match.
 */
#pragma once

// 32-bit float WAV files, interleaved, as lv2file and the renderer write them: enough to hand programs a
// signal and to compare what they make of it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct FloatWav
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples; // interleaved

    // Zero channels, the state of a failed read, gives 0 instead of a division by zero; 384000
    // samples in 2 channels give 192000.
    size_t frames() const { return channels > 0 ? samples.size() / (size_t) channels : 0; }
};

inline void writeFloatWav (const std::filesystem::path& file, const FloatWav& wav)
{
    const auto dataBytes = (uint32_t) (wav.samples.size() * sizeof (float));
    std::ofstream out (file, std::ios::binary);
    // Copies the integer's bytes as they lie in memory, so the header is valid RIFF only on a
    // little-endian machine.
    const auto put32 = [&out] (uint32_t value) { out.write (reinterpret_cast<const char*> (&value), 4); };
    const auto put16 = [&out] (uint16_t value) { out.write (reinterpret_cast<const char*> (&value), 2); };
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36.
    put32 (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (16);
    put16 (3); // IEEE float
    put16 ((uint16_t) wav.channels);
    put32 ((uint32_t) wav.sampleRate);
    put32 ((uint32_t) (wav.sampleRate * wav.channels * 4));
    put16 ((uint16_t) (wav.channels * 4));
    put16 (32);
    out.write ("data", 4);
    put32 (dataBytes);
    out.write (reinterpret_cast<const char*> (wav.samples.data()), dataBytes);
}

// Empty (no channels) when the file is not a 32-bit float WAV.
inline FloatWav readFloatWav (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // Does no bounds check, so callers must first know that the bytes are there; memcpy allows any
    // alignment.
    const auto read32 = [&bytes] (size_t at)
    {
        uint32_t value = 0;
        std::memcpy (&value, bytes.data() + at, 4);
        return value;
    };
    const auto read16 = [&bytes] (size_t at)
    {
        uint16_t value = 0;
        std::memcpy (&value, bytes.data() + at, 2);
        return value;
    };

    FloatWav wav;
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto size = (size_t) read32 (at + 4);
        const auto body = at + 8;
        // A chunk that claims more bytes than remain ends the search, and the result is empty.
        if (body + size > bytes.size())
            break;
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0 && size >= 16)
        {
            const auto format = read16 (body);
            // WAVE_FORMAT_EXTENSIBLE names the float format in its sub-format's first two bytes.
            const auto subFormat = size >= 26 ? read16 (body + 24) : 0;
            isFloat = read16 (body + 14) == 32 && (format == 3 || (format == 0xFFFE && subFormat == 3));
            wav.channels = read16 (body + 2);
            wav.sampleRate = (int) read32 (body + 4);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0 && isFloat)
        {
            wav.samples.resize (size / sizeof (float));
            std::memcpy (wav.samples.data(), bytes.data() + body, wav.samples.size() * sizeof (float));
            return wav;
        }
        // Chunks start on even offsets, so a 5-byte body is followed by one padding byte.
        at = body + size + (size & 1);
    }
    return {};
}

// The largest difference between two files' samples; infinity when their shapes differ.
inline float largestDifference (const FloatWav& a, const FloatWav& b)
{
    // Two empty files count as different too.
    if (a.channels != b.channels || a.samples.size() != b.samples.size() || a.samples.empty())
        return INFINITY;
    float largest = 0.0f;
    for (size_t i = 0; i < a.samples.size(); ++i)
        largest = std::max (largest, std::abs (a.samples[i] - b.samples[i]));
    return largest;
}
