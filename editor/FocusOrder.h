#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Tab order (or a screen reader's reading order) through a window's stops, asked of the window each time,
// because what can be reached changes: the agreement panel covers everything until it is accepted. A
// stop's area may be a group (the tone strip) in which one member takes the focus (the lit tone): the
// whole group is then one Tab stop.
class FocusOrder : public juce::ComponentTraverser
{
public:
    struct Stop
    {
        juce::Component* area;
        juce::Component* focus;
    };

    explicit FocusOrder (std::function<std::vector<Stop>()> stopsInOrder) : stops (std::move (stopsInOrder))
    {
    }

    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::Component* neighbour (juce::Component* current, int direction) const;

    std::function<std::vector<Stop>()> stops;
};
