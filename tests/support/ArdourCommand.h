#pragma once

// Ardour's tools as the tests run them: with Ardour's own libraries, and with a private home for
// Ardour's configuration and caches, so that the user's Ardour setup is neither read nor touched.
#include <juce_core/juce_core.h>

inline juce::StringArray ardourCommand (const juce::File& home, const juce::StringArray& command)
{
    juce::StringArray line{"/usr/bin/env", "HOME=" + home.getFullPathName(),
                           "XDG_CONFIG_HOME=" + home.getChildFile ("config").getFullPathName(),
                           "XDG_CACHE_HOME=" + home.getChildFile ("cache").getFullPathName(),
                           "LD_LIBRARY_PATH=" CORVALIS_ARDOUR_LIBRARIES};
    line.addArray (command);
    return line;
}
