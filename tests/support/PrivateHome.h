#pragma once

// A home of the test's own: HOME, and with it the user's documents folder where the agreement record
// lives, points at an empty temporary folder while the object lives, so the user's real documents are
// never read or touched.
#include <juce_core/juce_core.h>

#include <cstdlib>

class PrivateHome
{
public:
    PrivateHome()
    {
        home.createDirectory();
        if (const auto* old = std::getenv ("HOME"))
            previous = old;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    juce::File documents() const { return home.getChildFile ("Documents"); }

    // Where the plug-in records that the agreement was accepted.
    juce::File agreementRecord() const
    {
        return documents().getChildFile ("Hollowbeam/Corvalis/end user license agreement.txt");
    }

    // As though the user had accepted the agreement before: the editor opens at its working size.
    void acceptAgreement() const
    {
        agreementRecord().create();
        agreementRecord().replaceWithText ("accepted");
    }

private:
    juce::File home = juce::File::createTempFile ("home");
    juce::String previous;
};
