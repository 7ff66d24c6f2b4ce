/*
 * Connects a blocking reader of standard input with the JUCE message loop and prints reports as
 * single lines. The reader posts one request at a time to the message thread and waits for its
 * answer before it reads on, so answers keep the order of the requests.
 */
#include "RequestLoop.h"

#include <cstdio>
#include <thread>

void printLine (const juce::var& report)
{
    // Kept on one line because the other side reads line by line, and flushed because output to a
    // pipe is otherwise held back in a buffer.
    std::printf ("%s\n", juce::JSON::toString (report, true).toRawUTF8());
    std::fflush (stdout);
}

juce::var failure (const juce::String& error)
{
    auto report = juce::var (new juce::DynamicObject());
    report.getDynamicObject()->setProperty ("error", error);
    return report;
}

juce::var boundsOf (juce::Rectangle<int> area)
{
    return juce::Array<juce::var>{area.getX(), area.getY(), area.getWidth(), area.getHeight()};
}

void serveRequests (const std::function<bool (const juce::String& request)>& answer)
{
    // Standard input is read on a thread of its own so that the message loop keeps running.
    auto* messages = juce::MessageManager::getInstance();
    std::thread reader (
        [&answer, messages]
        {
            char line[512];
            while (std::fgets (line, sizeof (line), stdin) != nullptr)
            {
                // The posted lambda refers to these locals, so the wait below also keeps them
                // alive until it has run.
                juce::WaitableEvent answered;
                bool goOn = true;
                juce::MessageManager::callAsync (
                    [&, request = juce::String (line).trim()]
                    {
                        goOn = answer (request);
                        answered.signal();
                    });
                answered.wait();
                if (!goOn)
                    break;
            }
            juce::MessageManager::callAsync ([messages] { messages->stopDispatchLoop(); });
        });

    messages->runDispatchLoop();
    // The reader uses answer by reference, so it must have ended before this function returns.
    reader.join();
}
