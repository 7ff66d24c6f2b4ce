#pragma once

// The Windows modules' editor kept open by the probe in a Windows window under Wine, shown on the tests'
// X server, and the agreement record that the modules keep in the editor prefix's Documents folder: shared
// by the editor tests under Wine.
#include "../support/ProgramSession.h"
#include "../x11/EditorOnScreen.h"
#include "../x11/XSession.h"
#include "WineRun.h"

#include <pwd.h>

namespace wineeditor
{
constexpr int startLimitMs = 60000;
constexpr int answerLimitMs = 20000;

// The Windows Documents folder of the editor tests' prefix: the shell's personal folder of the Wine user,
// who is named after the Unix user.
inline juce::File windowsDocuments()
{
    const auto* user = getpwuid (getuid());
    return juce::File (CORVALIS_WINE_EDITOR_PREFIX)
        .getChildFile ("drive_c/users")
        .getChildFile (user != nullptr ? user->pw_name : "root")
        .getChildFile ("Documents");
}

inline juce::File windowsAgreementRecord()
{
    return windowsDocuments().getChildFile ("Hollowbeam/Corvalis/end user license agreement.txt");
}

inline juce::Rectangle<int> boundsIn (const juce::var& state)
{
    const auto bounds = state["bounds"];
    return {bounds[0], bounds[1], bounds[2], bounds[3]};
}

// The probe's editor sessions, each with the module it opens: the VST3's of the release bundle (see
// EditorSession.h) and the CLAP's, in a window of our CLAP host (see ClapEditorSession.h).
inline juce::StringArray vst3EditorSession()
{
    return {"editor", windowsPath (releaseBundle())};
}

inline juce::StringArray clapEditorSession()
{
    return {"clap-editor", windowsPath (juce::File (CORVALIS_WINDOWS_CLAP))};
}

// The probe's editor session: a Windows module's editor in a Windows window at a given place. Options are
// the session's own.
class WindowsEditor
{
public:
    explicit WindowsEditor (juce::Point<int> topLeft, const juce::StringArray& options = {},
                            const juce::StringArray& session = vst3EditorSession())
        : probe (command (topLeft, options, session))
    {
        if (const auto line = probe.readLine (startLimitMs))
            opened = juce::JSON::parse (*line);
    }

    ~WindowsEditor()
    {
        probe.writeLine ("quit");
        probe.finish (answerLimitMs);
        // The prefix's Wine server and its desktop hold a connection to this test's X server, which ends
        // with the test; the next test starts its own.
        juce::ChildProcess server;
        if (server.start (juce::StringArray{"/usr/bin/env", "WINEPREFIX=" CORVALIS_WINE_EDITOR_PREFIX,
                                            CORVALIS_WINESERVER, "--kill"}))
            server.waitForProcessToFinish (answerLimitMs);
    }

    bool isOpen() const { return opened.isObject(); }

    // The window's bounds and the parameters when it opened, and where the probe's Documents folder is.
    const juce::var& openingState() const { return opened; }

    juce::var ask (const juce::String& request)
    {
        if (!probe.writeLine (request))
            return {};
        const auto line = probe.readLine (answerLimitMs);
        return line.has_value() ? juce::JSON::parse (*line) : juce::var();
    }

    // Asks for the state until it satisfies the condition or the limit has passed; returns the last one.
    template <typename Condition> juce::var stateWhen (Condition condition)
    {
        juce::var state;
        onscreen::pumpUntil ([&] { return condition (state = ask ("state")); });
        return state;
    }

private:
    static juce::StringArray command (juce::Point<int> topLeft, const juce::StringArray& options,
                                      const juce::StringArray& session)
    {
        juce::StringArray words{"/usr/bin/env",
                                "WINEPREFIX=" CORVALIS_WINE_EDITOR_PREFIX,
                                "HOME=" CORVALIS_WINE_EDITOR_HOME,
                                "FONTCONFIG_FILE=" CORVALIS_WINE_EDITOR_FONTS,
                                "WINEDEBUG=-all",
                                "WINEDLLOVERRIDES=mscoree,mshtml=",
                                CORVALIS_WINE,
                                CORVALIS_WINE_PROBE};
        words.addArray (session);
        words.addArray ({juce::String (topLeft.x), juce::String (topLeft.y)});
        words.addArray (options);
        return words;
    }

    ProgramSession probe;
    juce::var opened;
};

// Grabs the area of the screen until the check passes or the limit has passed; returns the last grab.
template <typename Check> juce::Image grabWhen (juce::Rectangle<int> area, Check check)
{
    juce::Image shot;
    onscreen::pumpUntil (
        [&]
        {
            shot = xsession::captureScreen (area);
            return shot.isValid() && check (shot);
        });
    return shot;
}

// The tests' X server in use, and the Windows module built: what every editor test under Wine needs.
class WineEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto problem = xsession::useDisplay(); problem.isNotEmpty())
            GTEST_FAIL() << "no X server: install xvfb (" << problem << ")";
        ASSERT_TRUE (releaseBundle().getChildFile ("Contents/x86_64-win/Corvalis.vst3").existsAsFile());
    }
};
} // namespace wineeditor
