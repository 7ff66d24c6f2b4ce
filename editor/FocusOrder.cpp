/*
 * Answers focus traversal by fetching the stops afresh on each call, finding the one whose area
 * holds the current component and returning the focus member of its neighbour.
 */
#include "FocusOrder.h"

juce::Component* FocusOrder::getDefaultComponent (juce::Component* parent)
{
    const auto inside = getAllComponents (parent);
    return inside.empty() ? nullptr : inside.front();
}

juce::Component* FocusOrder::getNextComponent (juce::Component* current)
{
    return neighbour (current, 1);
}

juce::Component* FocusOrder::getPreviousComponent (juce::Component* current)
{
    return neighbour (current, -1);
}

std::vector<juce::Component*> FocusOrder::getAllComponents (juce::Component* parent)
{
    std::vector<juce::Component*> inside;
    for (const auto& stop : stops())
        if (parent == nullptr || parent == stop.focus || parent->isParentOf (stop.focus))
            inside.push_back (stop.focus);
    return inside;
}

juce::Component* FocusOrder::neighbour (juce::Component* current, int direction) const
{
    const auto all = stops();
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Being inside the area is enough, so from any tone in the strip the next stop is the one
        // after the whole strip.
        if (all[i].area == current || all[i].area->isParentOf (current))
        {
            const auto next = (int) i + direction;
            // Past either end the answer is null; wrapping round is left to the caller.
            return next >= 0 && next < (int) all.size() ? all[(size_t) next].focus : nullptr;
        }
    }
    return nullptr;
}
