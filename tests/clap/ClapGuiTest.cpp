// The built Corvalis.clap's editor in a CLAP host's window on an X server: embedded in the host's X11
// window, run by the host's timer or by the file descriptors it watches for the plug-in, the agreement first
// (the host asked to make room for the editor once it is accepted), a click on Sharp told to the host as a
// gesture around the new value of Tone, and the host's own change of Tone shown; sized and drawn at the
// host's scale on a high-density screen.
#include "ClapHost.h"
#include "x11/EditorOnScreen.h"

#include <poll.h>

#include <cmath>
#include <limits>

using namespace onscreen;
using namespace onscreen::layout;

namespace
{
constexpr clap_id toneId = 4;
// The tone that the host sets, besides layout::natural and layout::sharp.
constexpr int mellow = 1;

// What runs the editor's messages and window events in the host's loop.
enum class HostLoop
{
    timer,
    fileDescriptors
};

class ClapGui : public OnScreenTest, public ::testing::WithParamInterface<HostLoop>
{
protected:
    clapHost::Module module{CORVALIS_BUILT_CLAP};
};

// The host's side of posix-fd-support: each watched descriptor that has something to read handed to the
// plug-in.
void runReadableFds (const clapHost::Instance& instance, const clap_plugin_posix_fd_support& fds)
{
    std::vector<pollfd> watched;
    for (const auto& [fd, flags] : instance.watchedFds)
        watched.push_back ({fd, POLLIN, 0});
    if (poll (watched.data(), watched.size(), 10) <= 0)
        return;
    for (const auto& entry : watched)
        if ((entry.revents & POLLIN) != 0)
            fds.on_fd (instance.plugin, entry.fd, CLAP_POSIX_FD_READ);
}
} // namespace

TEST_P (ClapGui, ShowsTheAgreementThenTheEditorInTheHostsWindowAndTellsTheHostOfAClickOnSharp)
{
    clapHost::Instance instance (module);
    ASSERT_TRUE (instance.ready());
    const auto* gui = instance.pluginExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto* timers = instance.pluginExtension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fds = instance.pluginExtension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);
    ASSERT_TRUE (gui && timers && fds);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false));

    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_EQ (instance.timers.size(), 1u);
    // The display's connection and the framework's message queue, to be read from.
    ASSERT_GE (instance.watchedFds.size(), 2u);
    for (const auto& [fd, flags] : instance.watchedFds)
        EXPECT_EQ (flags, CLAP_POSIX_FD_READ) << "descriptor " << fd;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (std::pair (width, height), std::pair (720u, 600u)) << "the agreement panel";

    // The host's window, at the top left of the screen (no window manager moves it).
    juce::Component window;
    window.setOpaque (true);
    window.setBounds (0, 0, (int) width, (int) height);
    window.addToDesktop (0);
    window.setVisible (true);
    clap_window parent{CLAP_WINDOW_API_X11, {}};
    parent.x11 = (clap_xwnd) window.getWindowHandle();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
    ASSERT_TRUE (gui->show (instance.plugin));

    // The host's loop: its own messages, and the plug-in's timer or the descriptors it watches. The host's
    // changes of a setting show at the plug-in's timer.
    const auto runTimer = [&] { timers->on_timer (instance.plugin, instance.timers.front()); };
    const auto runEditor = [&]
    {
        if (GetParam() == HostLoop::timer)
            runTimer();
        else
            runReadableFds (instance, *fds);
    };
    const auto pump = [&] (auto condition)
    {
        return pumpUntil (
            [&]
            {
                runEditor();
                return condition();
            });
    };
    juce::Image shot;
    const auto agreementShown = pump (
        [&]
        {
            shot = xsession::captureScreen ({0, 0, 720, 600});
            return shot.isValid() && !showsColour (shot, panelBackground, juce::Colours::black);
        });
    ASSERT_TRUE (agreementShown) << "see " << saveArtefact (shot, "clap-agreement.png").getFullPathName();

    ASSERT_TRUE (clickAt (acceptButton.getCentre()));
    ASSERT_TRUE (pump ([&] { return !instance.resizeRequests.empty(); })) << "the agreement was not accepted";
    EXPECT_EQ (instance.resizeRequests.back(), std::pair (550u, 328u));
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (std::pair (width, height), std::pair (550u, 328u));
    EXPECT_TRUE (gui->set_size (instance.plugin, 550, 328));
    EXPECT_FALSE (gui->set_size (instance.plugin, 600, 400));

    ASSERT_EQ (instance.value (toneId), natural);
    const auto flushesBefore = instance.flushRequests;
    ASSERT_TRUE (pump (
        [&]
        {
            return shot = xsession::captureScreen ({0, 0, 550, 328}),
                   showsColour (shot, bandBetweenFirstSegments, accent);
        }))
        << "see " << saveArtefact (shot, "clap-editor.png").getFullPathName();
    ASSERT_TRUE (clickAt (toneButton (sharp).getCentre()));
    ASSERT_TRUE (pump ([&] { return instance.value (toneId) == sharp; })) << "the click did not reach Tone";
    EXPECT_GT (instance.flushRequests, flushesBefore);
    using Told = clapHost::Instance::Told;
    EXPECT_EQ (instance.flushTold(), (std::vector<Told>{{CLAP_EVENT_PARAM_GESTURE_BEGIN, toneId, 0.0},
                                                        {CLAP_EVENT_PARAM_VALUE, toneId, (double) sharp},
                                                        {CLAP_EVENT_PARAM_GESTURE_END, toneId, 0.0}}));
    EXPECT_TRUE (instance.flushTold().empty()) << "told once";

    // The host's own change (its automation, its controls) shows in the editor, and is not told back.
    clapHost::Events mellowFromHost;
    mellowFromHost.add (0, toneId, mellow);
    instance.flush (mellowFromHost);
    ASSERT_TRUE (pump (
        [&]
        {
            runTimer();
            return shot = xsession::captureScreen ({0, 0, 550, 328}),
                   showsColour (shot, segmentFill (mellow), accent);
        }))
        << "see " << saveArtefact (shot, "clap-editor-mellow.png").getFullPathName();
    EXPECT_TRUE (showsColour (shot, segmentFill (sharp), background));
    EXPECT_TRUE (instance.flushTold().empty()) << "the host's own value told back";

    gui->destroy (instance.plugin);
    EXPECT_TRUE (instance.timers.empty());
    EXPECT_TRUE (instance.watchedFds.empty());
}

INSTANTIATE_TEST_SUITE_P (HostLoops, ClapGui, ::testing::Values (HostLoop::timer, HostLoop::fileDescriptors),
                          [] (const auto& info)
                          { return info.param == HostLoop::timer ? "Timer" : "FileDescriptors"; });

namespace
{
// On a high-density screen the host asks for a scale (set_scale): the plug-in's framework leaves that to
// the host on Linux, as JUCE's VST3 wrapper does. CLAP's X11 windows count physical pixels, and so must the
// sizes the plug-in tells.
class ClapGuiScale : public OnScreenTest, public ::testing::WithParamInterface<double>
{
};
} // namespace

TEST_P (ClapGuiScale, SizesAndDrawsTheEditorInPhysicalPixelsAtTheHostsScale)
{
    const auto scale = GetParam();
    const clapHost::Module module (CORVALIS_BUILT_CLAP);
    clapHost::Instance instance (module);
    ASSERT_TRUE (instance.ready());
    const auto* gui = instance.pluginExtension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto* timers = instance.pluginExtension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    ASSERT_TRUE (gui && timers);
    ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_FALSE (instance.timers.empty());
    for (const auto noScale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL})
        EXPECT_FALSE (gui->set_scale (instance.plugin, noScale)) << noScale;
    ASSERT_TRUE (gui->set_scale (instance.plugin, scale));

    const auto scaled = [scale] (int width, int height)
    { return std::pair ((int) std::lround (width * scale), (int) std::lround (height * scale)); };
    const auto atScale = [scale] (juce::Point<int> at) { return (at.toDouble() * scale).roundToInt(); };
    const auto told = [&]
    {
        uint32_t width = 0, height = 0;
        return gui->get_size (instance.plugin, &width, &height) ? std::pair ((int) width, (int) height)
                                                                : std::pair (0, 0);
    };
    const auto agreement = scaled (720, 600), editor = scaled (550, 328);
    ASSERT_EQ (told(), agreement) << "the agreement panel";
    const xsession::HostWindow window (agreement.first, agreement.second);
    clap_window parent{CLAP_WINDOW_API_X11, {}};
    parent.x11 = (clap_xwnd) window.id();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
    ASSERT_TRUE (gui->show (instance.plugin));

    const auto pump = [&] (auto condition)
    {
        return pumpUntil (
            [&]
            {
                timers->on_timer (instance.plugin, instance.timers.front());
                return condition();
            });
    };
    const auto embeddedAt = [&] (std::pair<int, int> size)
    { return window.childBounds() == juce::Rectangle<int> (size.first, size.second); };
    juce::Image shot;
    const auto shows = [&] (juce::Point<int> at, juce::Colour colour, std::pair<int, int> size)
    {
        shot = xsession::captureScreen ({0, 0, size.first, size.second});
        return shot.isValid() && showsColour (shot, atScale (at), colour);
    };
    EXPECT_TRUE (pump ([&] { return embeddedAt (agreement); }))
        << "the plug-in's window is " << window.childBounds().toString();
    EXPECT_TRUE (pump ([&] { return !shows (panelBackground, juce::Colours::black, agreement); }))
        << "see " << saveArtefact (shot, "clap-agreement-scaled.png").getFullPathName();
    EXPECT_TRUE (instance.resizeRequests.empty());

    // The framework maps the pointer at the scale too.
    ASSERT_TRUE (clickAt (atScale (acceptButton.getCentre())));
    ASSERT_TRUE (pump ([&] { return !instance.resizeRequests.empty(); })) << "the agreement was not accepted";
    EXPECT_EQ (instance.resizeRequests.back(), std::pair ((uint32_t) editor.first, (uint32_t) editor.second));
    window.resize (editor.first, editor.second);
    EXPECT_EQ (told(), editor);
    EXPECT_TRUE (gui->set_size (instance.plugin, (uint32_t) editor.first, (uint32_t) editor.second));
    EXPECT_TRUE (pump ([&] { return embeddedAt (editor); }))
        << "the plug-in's window is " << window.childBounds().toString();
    EXPECT_TRUE (pump ([&] { return shows (bandBetweenFirstSegments, accent, editor); }))
        << "see " << saveArtefact (shot, "clap-editor-scaled.png").getFullPathName();
    EXPECT_TRUE (showsColour (shot, atScale (segmentFill (natural)), accent));
    EXPECT_TRUE (showsColour (shot, atScale (segmentFill (sharp)), background));

    gui->destroy (instance.plugin);
}

INSTANTIATE_TEST_SUITE_P (Scales, ClapGuiScale, ::testing::Values (1.5, 2.0),
                          [] (const auto& scaleCase) {
                              return "Times" +
                                     juce::String (scaleCase.param).replace (".", "_").toStdString();
                          });
