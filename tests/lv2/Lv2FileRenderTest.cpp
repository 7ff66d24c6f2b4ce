// lv2file, Debian's command-line LV2 file processor, renders a file through the built LV2 with settings
// given as control-port values and with each factory preset; every output must be what the renderer makes
// of the same file through the VST3 with the same settings.
#include "FloatWav.h"
#include "Lv2World.h"

#include "FactoryPresets.h"

#include <cstdlib>
#include <sstream>

namespace
{
constexpr float tolerance = 1e-5f;

// Four seconds of stereo at 48 kHz: a tone in each band whose level swells from -70 to -6 dBFS and falls
// again, the channels apart, so that every band's follower moves through quiet and loud material.
FloatWav fourSecondSwell()
{
    FloatWav wav{2, 48000, {}};
    const int frames = 4 * wav.sampleRate;
    wav.samples.resize ((size_t) frames * 2);
    const double hz[] = {60.0, 700.0, 3000.0, 9000.0};
    for (int frame = 0; frame < frames; ++frame)
    {
        const double t = frame / (double) wav.sampleRate;
        const double swellDb = -70.0 + 64.0 * std::sin (M_PI * t / 4.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            double sum = 0.0;
            for (int band = 0; band < 4; ++band)
                sum += std::sin (2.0 * M_PI * hz[band] * (1.0 + 0.01 * channel) * t + band);
            wav.samples[(size_t) frame * 2 + (size_t) channel] =
                (float) (0.25 * sum * std::pow (10.0, (swellDb - 3.0 * channel) / 20.0));
        }
    }
    return wav;
}

std::string quoted (const std::string& text)
{
    std::string result = "'";
    for (const auto character : text)
        result += character == '\'' ? std::string ("'\\''") : std::string (1, character);
    return result + "'";
}

class Lv2File : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories (folder);
        writeFloatWav (input, fourSecondSwell());
    }

    void TearDown() override
    {
        std::filesystem::remove_all (folder);
        std::filesystem::remove_all (searchPath);
    }

    // Runs a program with its arguments; its output goes to the test's log.
    static int run (const std::vector<std::string>& command, const std::string& environment = {})
    {
        std::ostringstream line;
        line << environment;
        for (const auto& argument : command)
            line << " " << quoted (argument);
        return std::system ((line.str() + " 2>&1").c_str());
    }

    FloatWav lv2fileRender (const std::vector<std::string>& options, const std::string& name)
    {
        // lv2file's check for clipping alters the output once a sample passes full scale, as Effect +20
        // can lift it.
        std::vector<std::string> command{
            CORVALIS_LV2FILE, "--ignore-clipping", "-i", input.string(), "-o", (folder / name).string()};
        command.insert (command.end(), options.begin(), options.end());
        command.push_back (CORVALIS_LV2_URI);
        EXPECT_EQ (run (command, "LV2_PATH=" + quoted (searchPath.string())), 0);
        return readFloatWav (folder / name);
    }

    FloatWav rendererRender (const std::vector<std::string>& options, const std::string& name)
    {
        std::vector<std::string> command{CORVALIS_RENDERER, input.string(), "-o", (folder / name).string(),
                                         "--no-loudness"};
        command.insert (command.end(), options.begin(), options.end());
        EXPECT_EQ (run (command), 0);
        return readFloatWav (folder / name);
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvalis-lv2file-" + std::to_string (::getpid()));
    std::filesystem::path input = folder / "input.wav";
    std::filesystem::path searchPath =
        makeSearchPath ("corvalis-lv2file-path-" + std::to_string (::getpid()));
};

struct Settings
{
    float effect;
    int attack, release, tone;
    int blockSize; // lv2file's chunk; 10000 is past the largest block the plug-in prepares for
};
} // namespace

TEST_F (Lv2File, SettingsAsPortValuesRenderAsTheVst3Does)
{
    const Settings cases[] = {
        {6.0f, 3, 7, 2, 512}, {-20.0f, 1, 9, 0, 64}, {20.0f, 9, 1, 6, 10000}, {-7.5f, 5, 5, 4, 1000}};
    for (const auto& c : cases)
    {
        const auto tone = std::string (product::voicings::names[(size_t) c.tone]);
        SCOPED_TRACE ("Effect " + std::to_string (c.effect) + ", Attack " + std::to_string (c.attack) +
                      ", Release " + std::to_string (c.release) + ", Tone " + tone + ", block " +
                      std::to_string (c.blockSize));
        const auto lv2 =
            lv2fileRender ({"-b", std::to_string (c.blockSize), "-p", "effect:" + std::to_string (c.effect),
                            "-p", "attack:" + std::to_string (c.attack), "-p",
                            "release:" + std::to_string (c.release), "-p", "tone:" + std::to_string (c.tone)},
                           "lv2.wav");
        const auto vst3 =
            rendererRender ({"--effect", std::to_string (c.effect), "--attack", std::to_string (c.attack),
                             "--release", std::to_string (c.release), "--tone", tone, "--overwrite"},
                            "vst3.wav");
        ASSERT_EQ (lv2.frames(), fourSecondSwell().frames());
        EXPECT_LE (largestDifference (lv2, vst3), tolerance);
        // The settings were heard: the output is not the input.
        EXPECT_GT (largestDifference (lv2, readFloatWav (input)), 1e-3f);
    }
}

TEST_F (Lv2File, EachFactoryPresetRendersAsTheVst3Does)
{
    for (const auto& preset : product::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto lv2 = lv2fileRender ({"-P", preset.name}, "lv2.wav");
        const auto vst3 = rendererRender ({"--preset", preset.name, "--overwrite"}, "vst3.wav");
        ASSERT_EQ (lv2.frames(), fourSecondSwell().frames());
        EXPECT_LE (largestDifference (lv2, vst3), tolerance);
        EXPECT_GT (largestDifference (lv2, readFloatWav (input)), 1e-3f);
    }
}
