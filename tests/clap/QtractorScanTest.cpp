// The built Corvalis.clap as Qtractor, a real CLAP host, finds it: its plug-in scanner (the helper that
// Qtractor runs on each file, headless) loads the module, creates the plug-in and reports what it sees.
#include "ProductFacts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What the scanner prints for the files named on its input, one "CLAP:<path>" a line.
std::string scan (const std::string& path)
{
    const auto command =
        "printf 'CLAP:%s\\n' '" + path + "' | QT_QPA_PLATFORM=offscreen " CORVALIS_QTRACTOR_SCAN;
    std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 512> buffer;
    while (pipe != nullptr && fgets (buffer.data(), (int) buffer.size(), pipe.get()) != nullptr)
        output += buffer.data();
    return output;
}

std::vector<std::string> fieldsOf (const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream stream (line);
    for (std::string field; std::getline (stream, field, '|');)
        fields.push_back (field);
    return fields;
}
} // namespace

// One plug-in, by the product's name, with two audio channels in and out, no MIDI, and five parameters
// taken in (the four settings and the bypass) and none given out.
TEST (QtractorScan, FindsOneStereoEffectWithFiveParameters)
{
    const auto output = scan (CORVALIS_BUILT_CLAP);
    const auto fields = fieldsOf (output.substr (0, output.find ('\n')));
    ASSERT_GE (fields.size(), 7u) << output;
    EXPECT_EQ (fields[0], "CLAP");
    EXPECT_EQ (fields[1], product::name);
    EXPECT_EQ (fields[2], "2:2") << "audio channels in and out";
    EXPECT_EQ (fields[3], "0:0") << "MIDI in and out";
    EXPECT_EQ (fields[4], "5:0") << "parameters in and out";
    EXPECT_EQ (fields[6], CORVALIS_BUILT_CLAP);
    EXPECT_EQ (output.find ('\n'), output.size() - 1) << "one plug-in only:\n" << output;
}
